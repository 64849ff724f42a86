// The instructions, the greeting and the first-run question.
#include "speech/help_texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "command_session.h"

namespace orv {
namespace {

using cmdtest::CommandSession;
using cmdtest::Json;
using cmdtest::Pressed;
using cmdtest::SecondStart;
using cmdtest::SimSession;

// What was said, without the blanks that silence the engine.
std::vector<std::string> Said(const SimSession& s) {
  std::vector<std::string> out;
  for (const auto& t : s.Spoken()) {
    if (!text::IsBlank(t)) out.push_back(t);
  }
  return out;
}

TEST(HelpTexts, InstructionsAreSpokenRespelledAndShownAsWritten) {
  const std::string shown = HelpTexts::Instructions();
  EXPECT_EQ(shown.rfind("This mouse driver lets you hear your mouse position as two tones.  The lower tone", 0), 0u);
  EXPECT_NE(shown.find("an accelerated navigational aid. Please explore"), std::string::npos);
  EXPECT_TRUE(shown.ends_with("the Orvella control panel's menu for user options. "));
  EXPECT_EQ(HelpTexts::SpokenInstructions(), text::Replace(shown, "navigational", "navigeighshnl"));
  EXPECT_EQ(HelpTexts::SpokenInstructions().find("navigational"), std::string::npos);
  EXPECT_EQ(HelpTexts::Greeting(), "Hello, and welcome to Orvella, the Audio Mouse \"Driver\".  ");
}

TEST(HelpTexts, F1SpeaksAndShowsTheInstructionsAndThankYouCutsThemOff) {
  CommandSession c;
  ASSERT_TRUE(c.started);
  c.m().clicks.ClickText = "Click";  // a click word waiting is dropped
  c.m().midi.NoteOn[13] = true;      // a sounding tone is stopped
  // The box is closed after one second, long before the instructions are said.
  ASSERT_TRUE(c.Use("F1", {Pressed(win::IDOK, 1000)}, 1100));
  const auto box = c.Since("dialog");
  ASSERT_EQ(box.size(), 1u);
  EXPECT_EQ(box[0]["prompt"], HelpTexts::Instructions());
  EXPECT_EQ(box[0]["buttons"], 0);
  EXPECT_EQ(box[0]["title"], "Orvella Instructions");
  EXPECT_EQ(c.SpokenSince(), (std::vector<std::string>{HelpTexts::SpokenInstructions(), "thank you"}));
  // "thank you" purges what is left of the instructions and is waited for.
  const auto speech = c.Since("speech");
  ASSERT_GE(speech.size(), 2u);
  EXPECT_EQ(speech[speech.size() - 1]["flags"], 2);
  EXPECT_GE(speech[speech.size() - 1]["t"].get<double>(), box[0]["t"].get<double>() + 1000);
  EXPECT_TRUE(c.m().clicks.ClickText.empty());
  ASSERT_EQ(c.Since("midi").size(), 1u);
  EXPECT_EQ(c.Since("midi")[0]["kind"], "note_off");
  EXPECT_TRUE(c.desk().timerEnabled);
  EXPECT_EQ(c.SettingsWrites(), 0u);
}

TEST(HelpTexts, AboutGreetsThroughTheSpokenBox) {
  CommandSession c;
  ASSERT_TRUE(c.Use("mnuHelpAbout", {Pressed(win::IDOK)}));
  const auto box = c.Since("dialog");
  ASSERT_EQ(box.size(), 1u);
  EXPECT_EQ(box[0]["prompt"], HelpTexts::Greeting());
  EXPECT_EQ(box[0]["title"], "Orvella");
  EXPECT_EQ(c.SpokenSince(), (std::vector<std::string>{HelpTexts::Greeting() + " Hit Enter.", "Thank you.", "OK."}));
  EXPECT_TRUE(c.desk().timerEnabled);
}

TEST(HelpTexts, HelpWhileMutedStillShowsItsBoxesAndSaysNothing) {
  CommandSession c;
  ASSERT_TRUE(c.Use("Ctrl+M"));
  ASSERT_TRUE(c.Use("F1", {Pressed(win::IDOK)}));
  ASSERT_TRUE(c.Use("mnuHelpAbout", {Pressed(win::IDOK)}));
  EXPECT_EQ(c.desk().Events("dialog").size(), 2u);
  EXPECT_TRUE(c.SpokenSince().empty());
  EXPECT_TRUE(c.desk().timerEnabled);
}

TEST(FirstRun, DeclinedEndsTheProgramWithoutTheFlagSoTheQuestionComesAgain) {
  const auto dir = sim::MakeTempDir("orvella-first");
  sim::SimPersistent persistent;
  for (int run = 0; run < 2; ++run) {
    // Ending this way writes no "stopped", so the second start first asks whether the
    // program crashed (answered No here).
    Json answers = run == 0 ? Json::array() : Json::array({{{"answer", "no"}}, {{"answer", "ok"}}});
    answers.push_back({{"answer", "no"}});
    SimSession s({{"dialogs", answers}}, dir, persistent);
    EXPECT_FALSE(s.Start());
    EXPECT_EQ(s.endReason, "EndProcess");
    const auto boxes = s.Events("dialog");
    ASSERT_EQ(boxes.size(), answers.size());
    const std::string question = HelpTexts::Greeting() + HelpTexts::TermsOfUse() + "Do you agree?";
    EXPECT_EQ(boxes.back()["prompt"], question);
    EXPECT_EQ(boxes.back()["buttons"], 4);
    EXPECT_EQ(boxes.back()["title"], "Orvella");
    const auto spoken = s.Spoken();
    ASSERT_GE(spoken.size(), 3u);
    EXPECT_EQ(spoken[spoken.size() - 3], question + " Y for yes, N for No.");
    EXPECT_EQ(spoken[spoken.size() - 2], "No.");
    EXPECT_EQ(spoken.back(), "O K nevermind.");
    EXPECT_FALSE(std::filesystem::exists(s.desk().folders.currentDir / "DidWarn.flg"));
  }
  std::filesystem::remove_all(dir);
}

TEST(FirstRun, TermsSayThereIsNoWarrantyNoLiabilityAndTheUserIsResponsible) {
  const std::string terms = text::ToLower(HelpTexts::TermsOfUse());
  for (const char* word : {"warranty", "liability", "responsible"}) EXPECT_TRUE(text::Contains(terms, word)) << word;
  EXPECT_EQ(terms.substr(terms.size() - 2), "  ");  // "Do you agree?" follows after two spaces
}

TEST(FirstRun, AcceptedGivesTheInstructionsAndLaterStartsOnlySayHello) {
  const auto dir = sim::MakeTempDir("orvella-first");
  sim::SimPersistent persistent;
  {
    SimSession s({{"dialogs", {{{"answer", "yes"}}, {{"answer", "ok"}, {"after_ms", 500}}}}}, dir, persistent);
    ASSERT_TRUE(s.Start());
    const auto boxes = s.Events("dialog");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1]["prompt"], HelpTexts::Instructions());
    EXPECT_EQ(boxes[1]["title"], "Orvella Instructions");
    auto spoken = Said(s);
    const std::vector<std::string> tail(spoken.end() - 4, spoken.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Yes.", "thank you", HelpTexts::SpokenInstructions(), "thank you"}));
    std::ifstream flag(s.desk().folders.currentDir / "DidWarn.flg", std::ios::binary);
    std::stringstream content;
    content << flag.rdbuf();
    EXPECT_EQ(content.str(), "Been there done that.\r\n");
    EXPECT_TRUE(s.desk().timerEnabled);
    s.mouse().Form_Terminate();  // a clean end: the next start asks nothing about a crash
  }
  {
    SimSession s(Json::object(), dir, persistent);
    ASSERT_TRUE(s.Start());
    EXPECT_TRUE(s.Events("dialog").empty());
    EXPECT_EQ(Said(s).back(), "Orvella is running.  Hit F1 any time for help.");
    s.mouse().Form_Terminate();
  }
  {
    // Started from another current directory, the flag is not found there: asked again, and
    // a flag is made there too.
    SimSession s({{"cwd", "elsewhere"}, {"dialogs", {{{"answer", "yes"}}, {{"answer", "ok"}}}}}, dir, persistent);
    ASSERT_TRUE(s.Start());
    ASSERT_EQ(s.Events("dialog").size(), 2u);
    EXPECT_EQ(s.Events("dialog")[0]["buttons"], 4);
    EXPECT_TRUE(std::filesystem::exists(dir / "elsewhere" / "DidWarn.flg"));
    // The settings live in the program's folder, whatever the current directory.
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere" / "ORV.ini"));
    EXPECT_TRUE(std::filesystem::exists(dir / "program" / "ORV.ini"));
  }
  std::filesystem::remove_all(dir);
}

TEST(FirstRun, AFlagThatCannotBeWrittenDoesNotStopTheStart) {
  SimSession s({{"cwd_read_only", true}, {"dialogs", {{{"answer", "yes"}}, {{"answer", "ok"}}}}});
  ASSERT_TRUE(s.Start());
  EXPECT_FALSE(std::filesystem::exists(s.desk().folders.currentDir / "DidWarn.flg"));
  EXPECT_TRUE(s.desk().timerEnabled);  // the start goes on to the end
}

}  // namespace
}  // namespace orv
