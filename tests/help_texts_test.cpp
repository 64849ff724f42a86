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
  // The tones as users hear them: the higher one follows the pointer across, the lower one
  // up and down.
  EXPECT_EQ(shown.rfind("This mouse driver lets you hear your mouse position as two tones.  The higher tone tells "
                        "your horizontal position, and the lower tone tells your vertical position.  When you stop "
                        "moving, the tones stop.  ",
                        0),
            0u);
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
  // The box's title names the version; what the voice says is the greeting alone.
  EXPECT_EQ(box[0]["title"], std::string("Orvella version ") + ORVELLA_PROJECT_VERSION);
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

TEST(HelpTexts, HelpRestoresTheTimerAsItFoundIt) {
  CommandSession c;
  ASSERT_TRUE(c.started);
  for (const bool timerOn : {true, false}) {
    c.desk().dialogAnswers.push_back(Pressed(win::IDOK));
    c.desk().dialogAnswers.push_back(Pressed(win::IDOK));
    c.m().SetTimer1(timerOn);
    c.m().help.mnuHelpInstructions_Click();
    EXPECT_EQ(c.m().Timer1Enabled(), timerOn);
    c.m().help.mnuHelpAbout_Click();
    EXPECT_EQ(c.m().Timer1Enabled(), timerOn);
  }
  EXPECT_EQ(c.desk().Events("dialog").size(), 4u);
}

TEST(FirstRun, DeclinedEndsTheProgramWithoutTheFlagSoTheQuestionComesAgain) {
  const auto dir = sim::MakeTempDir("orvella-first");
  sim::SimPersistent persistent;
  for (int run = 0; run < 2; ++run) {
    // A declined question is a deliberate end: "stopped" is written, so the second start
    // asks the question again and nothing about a crash.
    const Json answers = Json::array({{{"answer", "no"}}});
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
    EXPECT_FALSE(std::filesystem::exists(s.desk().folders.programDir / "DidWarn.flg"));
    const auto writes = s.Events("file_write");
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back()["path"], "C:\\Program Files\\Orvella\\status.txt");
    EXPECT_EQ(writes.back()["content"], "stopped\r\n");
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
    // The flag lies beside the program, with its settings.
    std::ifstream flag(s.desk().folders.programDir / "DidWarn.flg", std::ios::binary);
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
    // Started from another current directory (a program started at logon has a system
    // folder there): the flag beside the program is found, nothing is asked, and nothing
    // is written there.
    SimSession s({{"cwd", "elsewhere"}}, dir, persistent);
    ASSERT_TRUE(s.Start());
    EXPECT_TRUE(s.Events("dialog").empty());
    EXPECT_EQ(Said(s).back(), "Orvella is running.  Hit F1 any time for help.");
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere" / "DidWarn.flg"));
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere" / "ORV.ini"));
    EXPECT_TRUE(std::filesystem::exists(dir / "program" / "ORV.ini"));
  }
  std::filesystem::remove_all(dir);
}

TEST(FirstRun, StartedFromAFolderItCannotWriteTheQuestionIsAskedOnlyOnce) {
  // A program started at logon has a system folder as its current directory.
  const auto dir = sim::MakeTempDir("orvella-first");
  sim::SimPersistent persistent;
  {
    SimSession s({{"cwd_read_only", true}, {"dialogs", {{{"answer", "yes"}}, {{"answer", "ok"}}}}}, dir, persistent);
    ASSERT_TRUE(s.Start());
    EXPECT_EQ(s.Events("dialog").size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(s.desk().folders.currentDir / "DidWarn.flg"));
    EXPECT_TRUE(std::filesystem::exists(s.desk().folders.programDir / "DidWarn.flg"));
    EXPECT_TRUE(s.desk().timerEnabled);  // the start goes on to the end
    s.mouse().Form_Terminate();
  }
  {
    SimSession s({{"cwd_read_only", true}}, dir, persistent);
    ASSERT_TRUE(s.Start());
    EXPECT_TRUE(s.Events("dialog").empty());
    EXPECT_EQ(Said(s).back(), "Orvella is running.  Hit F1 any time for help.");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orv
