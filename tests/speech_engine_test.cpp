// The speech engine adapter: choosing the engine at start-up and the three ways of speaking.
#include <gtest/gtest.h>

#include <algorithm>

#include "command_session.h"
#include "scenario/run_description.h"
#include "scenario/runner.h"
#include "platform/windows/win_constants.h"

namespace orv {
namespace {

using sim::Json;
using sim::SimSession;

using cmdtest::SecondStart;

std::vector<Json> Calls(const SimSession& s, const std::string& engine, const std::string& call) {
  std::vector<Json> out;
  for (const auto& e : s.Events("speech")) {
    if (e["engine"] == engine && e["call"] == call) out.push_back(e);
  }
  return out;
}

bool Said(const SimSession& s, const std::string& text) {
  const auto spoken = s.Spoken();
  return std::find(spoken.begin(), spoken.end(), text) != spoken.end();
}

constexpr const char* kRemember =
    "I will remember this setting. To clear it so you can choose sapi version next time, select Clear Sapi version "
    "from the Voice menu. Hit Enter.";

// --- choosing the engine ------------------------------------------------------------------

TEST(ChooseEngine, OnlySapi5SetsUpItsVoicesRateAndVolume) {
  SimSession s(SecondStart({{"speech", {{"sapi5", {{"voices", {"Sam voice", "Microsoft Mike", "Mary of Microsoft"}}}}}}}));
  ASSERT_TRUE(s.Start());
  auto& speech = s.mouse().speech;
  EXPECT_EQ(speech.SapiVersion, 5);
  EXPECT_EQ(speech.ChosenSapiVersion, 0);
  EXPECT_FALSE(speech.Sapi4);
  EXPECT_EQ(speech.SamVoiceIndex, 0);
  EXPECT_EQ(speech.MikeVoiceIndex, 1);
  EXPECT_EQ(speech.MaryVoiceIndex, 2);
  EXPECT_EQ(speech.VoiceVolume, 80);
  EXPECT_TRUE(s.Events("dialog").empty());
  // Voice, then rate 2 and volume 80 while setting up; rate 3 from step 15 on.
  auto rates = Calls(s, "sapi5", "Rate");
  ASSERT_GE(rates.size(), 2u);
  EXPECT_EQ(rates.front()["value"], 2);
  EXPECT_EQ(rates.back()["value"], 3);
  EXPECT_EQ(Calls(s, "sapi5", "Volume").front()["value"], 80);
  EXPECT_EQ(Calls(s, "sapi5", "Voice").front()["index"], 0);
}

TEST(ChooseEngine, NoVoiceMatchingMaryLeavesItsIndexAtZero) {
  SimSession s(SecondStart({{"speech", {{"sapi5", {{"voices", {"Anna", "Mike"}}}}}}}));
  ASSERT_TRUE(s.Start());
  EXPECT_EQ(s.mouse().speech.MaryVoiceIndex, 0);
  EXPECT_EQ(s.mouse().speech.MikeVoiceIndex, 1);
}

TEST(ChooseEngine, OnlySapi4SelectsTheFemaleVoiceAndTheStartupSpeed) {
  SimSession s(SecondStart({{"speech", {{"sapi5", false}, {"sapi4", true}}}}));
  ASSERT_TRUE(s.Start());
  auto& speech = s.mouse().speech;
  EXPECT_EQ(speech.SapiVersion, 4);
  EXPECT_EQ(speech.ChosenSapiVersion, 0);
  EXPECT_FALSE(speech.Sapi5);
  auto finds = Calls(s, "sapi4", "Find");
  ASSERT_FALSE(finds.empty());
  EXPECT_EQ(finds.front()["description"], "Mfg=Microsoft;Gender=1");
  EXPECT_EQ(Calls(s, "sapi4", "Select").front()["mode"], 101);
  EXPECT_EQ(Calls(s, "sapi4", "Speed").back()["value"], 240);
  EXPECT_TRUE(Calls(s, "sapi4", "VolumeLeft").empty());  // the volume is not set at start-up
  EXPECT_TRUE(Said(s, "Orvella is running.  Hit F1 any time for help."));
}

TEST(ChooseEngine, BothWithNothingRememberedAskUntilFourOrFive) {
  SimSession s(SecondStart({{"speech", {{"sapi5", true}, {"sapi4", true}}},
                            {"dialogs", {{{"input", "abc"}}, {{"input", "4"}}, {{"answer", "ok"}}}}}));
  ASSERT_TRUE(s.Start());
  auto& speech = s.mouse().speech;
  EXPECT_EQ(speech.SapiVersion, 4);
  EXPECT_EQ(speech.ChosenSapiVersion, 4);
  EXPECT_FALSE(speech.Sapi5);
  auto dialogs = s.Events("dialog");
  ASSERT_EQ(dialogs.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(dialogs[i]["kind"], "inputbox");
    EXPECT_EQ(dialogs[i]["prompt"], "Please select SAPI4 or SAPI5 by typing 4 or 5 and hit enter");
    EXPECT_EQ(dialogs[i]["title"], "You have both versions present");
    EXPECT_EQ(dialogs[i]["default"], "5");
  }
  EXPECT_EQ(dialogs[2]["title"], "Orvella");
  // The spoken question comes before each box, said to its end with the default flags.
  const std::string question =
      "Pleez wait until I'm done saying this, then pleez select S eigh P I 4, or S eigh P I 5, by typing 4 or 5, "
      "and hit enter";
  auto speaks = Calls(s, "sapi5", "Speak");
  const auto asked = std::count_if(speaks.begin(), speaks.end(), [&](const Json& e) {
    return e["text"] == question && !e.contains("flags") && e["rate"] == 2;
  });
  EXPECT_EQ(asked, 2);
  // The remember message is heard, through the engine just chosen.
  bool remembered = false;
  for (const auto& e : Calls(s, "sapi4", "Speak")) remembered = remembered || e["text"] == kRemember;
  EXPECT_TRUE(remembered);
}

TEST(ChooseEngine, BothAnsweredFiveUsesSapi5) {
  SimSession s(SecondStart({{"speech", {{"sapi5", true}, {"sapi4", true}}},
                            {"dialogs", {{{"input", " 5 "}}, {{"answer", "ok"}}}}}));
  ASSERT_TRUE(s.Start());
  EXPECT_EQ(s.mouse().speech.SapiVersion, 5);
  EXPECT_EQ(s.mouse().speech.ChosenSapiVersion, 5);
  EXPECT_FALSE(s.mouse().speech.Sapi4);
  EXPECT_TRUE(Said(s, kRemember));
}

Json WithRemembered(const char* value, Json speech, Json dialogs = Json::array()) {
  return sim::SecondStart({{"files", {{"program", {{"ORV.ini", std::string("SapiSelection = ") + value + "\r\n"}}}}},
                           {"speech", speech},
                           {"dialogs", dialogs}},
                          "x");
}

std::string StoredSapiSelection(const SimSession& s) {
  std::string line;
  for (const auto& w : s.Events("file_write")) {
    const auto content = w["content"].get<std::string>();
    const auto at = content.find("SapiSelection = ");
    if (at != std::string::npos) line = content.substr(at, content.find('\r', at) - at);
  }
  return line;
}

TEST(ChooseEngine, BothWithFiveRememberedAskNothing) {
  SimSession s(WithRemembered("5", {{"sapi5", true}, {"sapi4", true}}));
  ASSERT_TRUE(s.Start());
  EXPECT_EQ(s.mouse().speech.SapiVersion, 5);
  EXPECT_EQ(s.mouse().speech.ChosenSapiVersion, 5);
  EXPECT_TRUE(s.Events("dialog").empty());
  EXPECT_EQ(StoredSapiSelection(s), "SapiSelection = 5");
}

TEST(ChooseEngine, ARememberedValueThatIsNeitherIsAskedAboutAgain) {
  // A damaged line remembers nothing: the user is asked, and the answer is remembered.
  for (const char* value : {"3", "-1", "45", "abc"}) {
    SimSession s(WithRemembered(value, {{"sapi5", true}, {"sapi4", true}}, {{{"input", "5"}}, {{"answer", "ok"}}}));
    ASSERT_TRUE(s.Start()) << value;
    const auto dialogs = s.Events("dialog");
    ASSERT_EQ(dialogs.size(), 2u) << value;
    EXPECT_EQ(dialogs[0]["title"], "You have both versions present");
    EXPECT_EQ(s.mouse().speech.SapiVersion, 5);
    EXPECT_TRUE(Said(s, kRemember));
    EXPECT_EQ(StoredSapiSelection(s), "SapiSelection = 5") << value;
  }
}

TEST(ChooseEngine, ThreeCancelledQuestionsTakeSapi5ForThisRunOnly) {
  const Json cancel = {{"answer", "cancel"}, {"kind", "inputbox"}};
  SimSession s(SecondStart({{"speech", {{"sapi5", true}, {"sapi4", true}}},
                            {"dialogs", {cancel, {{"input", "abc"}}, cancel, cancel}}}));
  ASSERT_TRUE(s.Start());
  auto& speech = s.mouse().speech;
  EXPECT_EQ(speech.SapiVersion, 5);
  EXPECT_FALSE(speech.Sapi4);
  // Asked four times (letters ask again without counting), then told, with no box to close.
  const auto dialogs = s.Events("dialog");
  ASSERT_EQ(dialogs.size(), 4u);
  for (const auto& d : dialogs) EXPECT_EQ(d["title"], "You have both versions present");
  const auto speaks = Calls(s, "sapi5", "Speak");
  const auto told = std::find_if(speaks.begin(), speaks.end(), [](const Json& e) {
    return e["text"] == "I will use S eigh P I 5 this time. I will ask you again the next time you start Orvella.";
  });
  ASSERT_NE(told, speaks.end());
  EXPECT_FALSE(told->contains("flags"));  // said to its end before start-up goes on
  EXPECT_FALSE(Said(s, kRemember));
  // Nothing is remembered: the next start asks again.
  EXPECT_EQ(speech.ChosenSapiVersion, 0);
  EXPECT_EQ(StoredSapiSelection(s), "SapiSelection = 0");
}

TEST(ChooseEngine, FiveRememberedWithOnlySapi4UsesItAndForgetsTheChoice) {
  SimSession s(WithRemembered("5", {{"sapi5", false}, {"sapi4", true}}));
  ASSERT_TRUE(s.Start());
  EXPECT_EQ(s.mouse().speech.SapiVersion, 4);
  EXPECT_TRUE(s.Events("dialog").empty());
  EXPECT_EQ(StoredSapiSelection(s), "SapiSelection = 0");
}

TEST(ChooseEngine, ChoosingFourIsStoredAtTheNextWrite) {
  SimSession s(SecondStart({{"speech", {{"sapi5", true}, {"sapi4", true}}},
                            {"dialogs", {{{"input", "4"}}, {{"answer", "ok"}}}}}));
  ASSERT_TRUE(s.Start());
  EXPECT_EQ(StoredSapiSelection(s), "SapiSelection = 4");
}

TEST(ChooseEngine, AnEngineWhoseProbeFailsDoesNotCount) {
  SimSession s(SecondStart({{"speech", {{"sapi5", {{"fail", {"Rate"}}}}, {"sapi4", true}}}}));
  ASSERT_TRUE(s.Start());
  EXPECT_EQ(s.mouse().speech.SapiVersion, 4);
  EXPECT_TRUE(s.Events("dialog").empty());
}

// --- the three ways of speaking ----------------------------------------------------------

class Speaking : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(s.Start()); }
  SimSession s{SecondStart()};
  Mouse& m = s.mouse();
};

TEST_F(Speaking, SpeakIfNewSaysATextOnceUntilSomethingElseIsSaid) {
  const auto before = s.Spoken().size();
  m.speech.SpeakIfNew(std::string("Recycle Bin"));
  m.speech.SpeakIfNew(std::string("Recycle Bin"));
  EXPECT_EQ(s.Spoken().size(), before + 1);
  m.speech.SpeakNow("Click");
  m.speech.SpeakIfNew(std::string("Recycle Bin"));
  EXPECT_EQ(s.Spoken().back(), "Recycle Bin");
  EXPECT_EQ(s.Spoken().size(), before + 3);
  // Every text interrupts: a purging blank, then the text, both asynchronous.
  auto speech = s.Events("speech");
  ASSERT_GE(speech.size(), 2u);
  EXPECT_EQ(speech[speech.size() - 2]["text"], " ");
  EXPECT_EQ(speech[speech.size() - 2]["flags"], 3);
  EXPECT_EQ(speech.back()["flags"], 3);
}

TEST_F(Speaking, ABlankIsRecordedButNotSaidAndAPrefixWaits) {
  m.prep.PrefixNextText("Desktop, ");
  const auto before = s.Spoken().size();
  m.speech.SpeakIfNew(std::string(" "));
  EXPECT_EQ(m.speech.LastSpokenText, " ");
  EXPECT_EQ(s.Spoken().size(), before);
  EXPECT_EQ(m.prep.SpeechPrefix, "Desktop, ");
  std::string text = "RecycleBin";
  m.speech.SpeakIfNew(text);
  EXPECT_EQ(text, "Desktop, Recycle Bin");
  EXPECT_EQ(s.Spoken().back(), "Desktop, Recycle Bin");
  EXPECT_EQ(m.speech.LastSpokenText, "RecycleBin");  // the screen text, before preparation
  EXPECT_EQ(m.prep.SpeechPrefix, "");
}

TEST_F(Speaking, SpeakNowOfABlankOnlyResetsTheLastTextWhileSpeakAndWaitSpeaksIt) {
  m.speech.SpeakIfNew(std::string("Start"));
  const auto count = s.Events("speech").size();
  m.speech.SpeakNow(" ");
  EXPECT_EQ(m.speech.LastSpokenText, "~!@#$");
  EXPECT_EQ(s.Events("speech").size(), count);
  m.speech.SpeakAndWait(" ");
  auto speech = s.Events("speech");
  ASSERT_EQ(speech.size(), count + 2);
  EXPECT_EQ(speech.back()["text"], " ");
  EXPECT_EQ(speech.back()["flags"], 2);
  m.speech.SpeakAndWait("");
  EXPECT_EQ(s.Events("speech").size(), count + 2);
}

TEST_F(Speaking, SpeakNowGivenTheClickWordSpeaksItAndEmptiesIt) {
  m.clicks.ClickText = "Right Click";
  m.speech.SpeakNow(m.clicks.ClickText);
  EXPECT_EQ(s.Spoken().back(), "Right Click");
  EXPECT_EQ(m.clicks.ClickText, "");
}

TEST_F(Speaking, SpeakAndWaitReturnsWhenTheTextHasBeenSaid) {
  const auto before = s.desk().now();
  m.speech.SpeakAndWait("Voice is now Mary.");  // 18 characters at rate 3
  const double ms = static_cast<double>(s.desk().now() - before) / 1000.0;
  EXPECT_NEAR(ms, 18 * sim::SimDesktop::Sapi5MsPerChar(3), 1.0);
}

TEST_F(Speaking, MutedKeepsAllBookkeepingAndSendsNothing) {
  m.speech.VoiceMuted = true;
  const auto count = s.Events("speech").size();
  m.prep.PrefixNextText("Tasck-Bar-");
  std::string text = "Start";
  m.speech.SpeakIfNew(text);
  EXPECT_EQ(m.speech.LastSpokenText, "Start");
  EXPECT_EQ(m.prep.SpeechPrefix, "");
  EXPECT_EQ(text, "Tasck-Bar-Start");
  m.clicks.ClickText = "Click";
  m.speech.SpeakNow("a message");
  EXPECT_EQ(m.clicks.ClickText, "");
  EXPECT_EQ(m.speech.LastSpokenText, "~!@#$");
  const auto before = s.desk().now();
  m.speech.SpeakAndWait("a long message that would take a while");
  EXPECT_EQ(s.desk().now(), before);
  EXPECT_EQ(s.Events("speech").size(), count);
  // Unmuting replays nothing.
  m.speech.VoiceMuted = false;
  EXPECT_EQ(s.Events("speech").size(), count);
}

// --- the SAPI 4 wait -----------------------------------------------------------------------

struct WaitCase {
  const char* mode;
  double minMs;
  double maxMs;
};

class Sapi4Wait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(Sapi4Wait, EndsAtTheEndOfTheTextBackAtZeroOrAfter101StalledPolls) {
  SimSession s(SecondStart({{"speech", {{"sapi5", false}, {"sapi4", {{"position_mode", GetParam().mode}}}}}}));
  ASSERT_TRUE(s.Start());
  auto& m = s.mouse();
  const std::string text = "This long text is spoken to its end before the call returns, word by word.  ...";
  const auto before = s.desk().now();
  m.speech.SpeakAndWait(text);
  const double ms = static_cast<double>(s.desk().now() - before) / 1000.0;
  EXPECT_GE(ms, GetParam().minMs);
  EXPECT_LE(ms, GetParam().maxMs);
  auto speech = s.Events("speech");
  ASSERT_GE(speech.size(), 2u);
  EXPECT_EQ(speech[speech.size() - 2]["call"], "AudioReset");
  EXPECT_EQ(speech.back()["text"], text);
}

// At speed 240 a character takes 10000 / 240 ms, so the 79 characters take about 3292 ms;
// each poll waits up to 10 ms for messages. A stalled position releases the wait after 101
// polls.
INSTANTIATE_TEST_SUITE_P(PositionModes, Sapi4Wait,
                         ::testing::Values(WaitCase{"normal", 3290, 3310}, WaitCase{"end", 3290, 3310},
                                           WaitCase{"stall", 1005, 1025}));

TEST(Sapi4Wait, TicksRunInsideTheWait) {
  // The pointer moves all the while, so that the timer has something to do.
  SimSession s(SecondStart({{"speech", {{"sapi5", false}, {"sapi4", true}}},
                            {"record_ticks", true},
                            {"timeline", {{{"at", 0}, {"path", {{"to", {700, 500}}, {"ms", 1000}}}}}}}));
  ASSERT_TRUE(s.Start());
  const auto ticks = s.Events("tick").size();
  s.mouse().speech.SpeakAndWait(std::string(100, 'x') + " done");
  EXPECT_GE(s.Events("tick").size(), ticks + 10);  // about 417 ms of 30 ms ticks
}

}  // namespace
}  // namespace orv
