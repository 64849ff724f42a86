// The voice commands, seen from outside: what the engine is told, what is said and what the
// settings file holds afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "command_session.h"

namespace orv {
namespace {

using cmdtest::Cancelled;
using cmdtest::CommandSession;
using cmdtest::Json;
using cmdtest::Pressed;
using cmdtest::SecondStart;
using cmdtest::Setting;
using cmdtest::Typed;

Json Sapi4() { return SecondStart({{"speech", cmdtest::Sapi4Only()}}); }

struct SpeedCase {
  const char* name;
  Json run;
  std::int32_t from;
  const char* command;
  std::int32_t to;
  const char* stored;  // VoiceSpeed in the file afterwards
};
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }

class SpeedBounds : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(SpeedBounds, OneStepKeptWithinTheEnginesRange) {
  const auto& k = GetParam();
  CommandSession c(k.run);
  ASSERT_TRUE(c.started);
  c.m().speech.SetSpeed(k.from);
  ASSERT_TRUE(c.Use(k.command));
  EXPECT_EQ(c.m().speech.GetSpeed(), k.to);
  EXPECT_EQ(c.SettingsWrites(), 1u);  // written even when nothing changed
  EXPECT_EQ(Setting(c.SettingsOnDisk(), "VoiceSpeed"), k.stored);
}

INSTANTIATE_TEST_SUITE_P(Engines, SpeedBounds,
                         ::testing::Values(SpeedCase{"Sapi5Faster", SecondStart(), 3, "cmdSpeedUpVoice", 4, "70"},
                                           SpeedCase{"Sapi5AtTheTop", SecondStart(), 10, "F12", 10, "100"},
                                           SpeedCase{"Sapi5Slower", SecondStart(), 3, "cmdSlowDownVoice", 2, "60"},
                                           SpeedCase{"Sapi5AtTheBottom", SecondStart(), -10, "F11", -10, "0"},
                                           SpeedCase{"Sapi4Faster", Sapi4(), 240, "mnuVoiceSpeedUp", 252, "46.25"},
                                           SpeedCase{"Sapi4PastTheTop", Sapi4(), 505, "cmdSpeedUpVoice", 510, "100"},
                                           SpeedCase{"Sapi4Slower", Sapi4(), 240, "mnuVoiceSlowDown", 228, "41.25"},
                                           SpeedCase{"Sapi4PastTheBottom", Sapi4(), 35, "cmdSlowDownVoice", 30, "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VoiceCommands, SpeedStepBeyondTheBoundIsWrittenOnceMoreAsTheBound) {
  CommandSession c(Sapi4());
  c.m().speech.SetSpeed(505);
  ASSERT_TRUE(c.Use("cmdSpeedUpVoice"));
  std::vector<int> written;
  for (const auto& e : c.Since("speech")) {
    if (e["call"] == "Speed") written.push_back(e["value"].get<int>());
  }
  EXPECT_EQ(written, (std::vector<int>{517, 510}));
}

TEST(VoiceCommands, TwoSpeedStepsInARowAnnounceOnlyTheFirst) {
  CommandSession c;
  ASSERT_TRUE(c.Use("F12"));
  EXPECT_EQ(c.SpokenSince(), (std::vector<std::string>{"speeding up voice"}));
  ASSERT_TRUE(c.Use("F12"));
  EXPECT_TRUE(c.SpokenSince().empty());
  EXPECT_EQ(c.m().speech.GetSpeed(), 5);
  ASSERT_TRUE(c.Use("F11"));
  EXPECT_EQ(c.SpokenSince(), (std::vector<std::string>{"slowing down voice"}));
}

TEST(VoiceCommands, AVoiceChangeKeepsTheSpeed) {
  CommandSession c;
  ASSERT_TRUE(c.Use("cmdSpeedUpVoice"));
  ASSERT_TRUE(c.Use("cmdSpeedUpVoice"));
  ASSERT_TRUE(c.Use("mnuVoiceMike"));
  const auto speech = c.Since("speech");
  const auto said = std::find_if(speech.begin(), speech.end(),
                                 [](const Json& e) { return e.value("text", std::string()) == "Voice is now Mike."; });
  ASSERT_NE(said, speech.end());
  EXPECT_EQ((*said)["rate"], 5);
  EXPECT_EQ((*said)["voice"], "Microsoft Mike");
  EXPECT_EQ((*said)["flags"], 2);  // said to the end before the command goes on
  EXPECT_EQ(Setting(c.SettingsOnDisk(), "VoiceSelection"), "1");
  EXPECT_EQ(Setting(c.SettingsOnDisk(), "VoiceSpeed"), "75");
}

TEST(VoiceCommands, Sapi4VoiceThatBringsItsOwnSpeedGetsTheOldSpeedBack) {
  CommandSession c(
      SecondStart({{"speech",
                    {{"sapi5", false},
                     {"sapi4",
                      {{"modes",
                        {{{"id", 101}, {"description", "Mfg=Microsoft;Gender=1;Name=Mary"}},
                         {{"id", 102}, {"description", "Mfg=Microsoft;Gender=0;Name=Mike"}, {"speed", 90}}}}}}}}}));
  ASSERT_TRUE(c.Use("cmdVoiceSam"));
  EXPECT_EQ(c.m().speech.GetSpeed(), 240);
  EXPECT_EQ(c.m().speech.VoiceSelection, 2);
  const auto spoken = c.SpokenSince();
  ASSERT_FALSE(spoken.empty());
  EXPECT_EQ(spoken.back(), "Voice is now Sam.");
  EXPECT_EQ(Setting(c.SettingsOnDisk(), "VoiceSelection"), "2");
}

TEST(VoiceCommands, Sapi5VoicesAreFoundByNameWhereverTheyAreInstalled) {
  CommandSession c(
      SecondStart({{"speech", {{"sapi5", {{"voices", {"Microsoft Sam", "Microsoft Mike", "Microsoft Mary"}}}}}}}));
  const struct {
    const char* command;
    const char* voice;
    const char* stored;
  } cases[] = {{"cmdVoiceMary", "Microsoft Mary", "2"},
               {"cmdVoiceMike", "Microsoft Mike", "1"},
               {"mnuVoiceSam", "Microsoft Sam", "0"}};
  for (const auto& k : cases) {
    ASSERT_TRUE(c.Use(k.command));
    const auto voice = c.Since("speech");
    const auto set = std::find_if(voice.begin(), voice.end(), [](const Json& e) { return e["call"] == "Voice"; });
    ASSERT_NE(set, voice.end()) << k.command;
    EXPECT_EQ((*set)["description"], k.voice);
    EXPECT_EQ(Setting(c.SettingsOnDisk(), "VoiceSelection"), k.stored);
  }
}

TEST(VoiceCommands, Sapi4AsksForAFemaleVoiceForMaryAndAMaleOneForMikeAndSam) {
  struct Case {
    const char* command;
    const char* description;
  };
  CommandSession c(Sapi4());
  for (const Case& k : {Case{"cmdVoiceSam", "Mfg=Microsoft;Gender=0"}, Case{"cmdVoiceMary", "Mfg=Microsoft;Gender=1"},
                        Case{"cmdVoiceMike", "Mfg=Microsoft;Gender=0"}}) {
    ASSERT_TRUE(c.Use(k.command));
    std::vector<std::string> asked;
    for (const auto& e : c.Since("speech")) {
      if (e["call"] == "Find") asked.push_back(e["description"].get<std::string>());
    }
    EXPECT_EQ(asked, std::vector<std::string>{k.description}) << k.command;
  }
}

TEST(VoiceCommands, SpeedCommandsDropAWaitingClickWord) {
  for (const char* command : {"cmdSpeedUpVoice", "cmdSlowDownVoice"}) {
    CommandSession c;
    c.m().clicks.ClickText = "Click";  // a click made just before, not yet announced
    ASSERT_TRUE(c.Use(command, {}, 1000));
    EXPECT_EQ(c.m().clicks.ClickText, "");
    const auto spoken = c.SpokenSince();
    EXPECT_EQ(std::count(spoken.begin(), spoken.end(), "Click"), 0) << command;
  }
}

TEST(VoiceCommands, VoiceVolumeAndScalingCommandsStopThePositionTonesFirst) {
  // Otherwise the two tones would drone on under the box or the announcement.
  struct Case {
    const char* command;
    std::vector<cmdtest::SimDialogAnswer> answers;
  };
  const Case cases[] = {{"cmdVoiceMary", {}},
                        {"cmdVoiceMike", {}},
                        {"cmdVoiceSam", {}},
                        {"mnuVoiceVolume", {Cancelled()}},
                        {"mnuMidiKeyboardScaling", {Cancelled()}},
                        {"mnuMidiHorizVolume", {Cancelled()}}};
  for (const auto& k : cases) {
    CommandSession c;
    auto& midi = c.m().midi;
    for (const int channel : {kHorizontalChannel, kVerticalChannel}) {
      midi.NoteOn[channel] = true;
      midi.SoundingNote[channel] = 60;
    }
    ASSERT_TRUE(c.Use(k.command, k.answers));
    // What the command did, in order: the two note-offs come before anything is asked or said.
    std::vector<std::string> order;
    for (const auto& e : c.Since("midi")) {
      order.push_back(e["kind"].get<std::string>() + " " + std::to_string(e["channel"].get<int>()));
    }
    ASSERT_GE(order.size(), 2u) << k.command;
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 2),
              (std::vector<std::string>{"note_off 13", "note_off 14"}))
        << k.command;
    std::vector<std::string> kinds;
    const auto& t = c.desk().transcript;
    for (std::size_t i = c.mark; i < t.size(); ++i) {
      const auto ev = t[i].value("ev", std::string());
      if (ev == "midi" || ev == "dialog" || ev == "speech") kinds.push_back(ev);
    }
    ASSERT_GE(kinds.size(), 3u) << k.command;
    EXPECT_EQ(std::vector<std::string>(kinds.begin(), kinds.begin() + 2), (std::vector<std::string>{"midi", "midi"}))
        << k.command;
  }
}

struct VoiceVolumeCase {
  const char* answer;
  std::int32_t stored;  // -1: nothing changes
  bool raised = false;  // below the lowest audible volume, and told so
};
void PrintTo(const VoiceVolumeCase& c, std::ostream* os) { *os << "answer '" << c.answer << "'"; }

constexpr const char* kRaised =
    "Voice Volume is now 10 percent, the lowest that can be heard. To silence the voice, use Mute Voice in the Voice "
    "menu.";

class VoiceVolume : public ::testing::TestWithParam<VoiceVolumeCase> {};

TEST_P(VoiceVolume, AnswerIsLimitedOrIgnored) {
  const auto& k = GetParam();
  for (const bool sapi4 : {false, true}) {
    CommandSession c(sapi4 ? Sapi4() : SecondStart());
    c.m().speech.VoiceVolume = 80;
    ASSERT_TRUE(c.Use("mnuVoiceVolume", {Typed(k.answer)}));
    const auto box = c.Since("dialog");
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0]["title"], "InputBox");
    EXPECT_EQ(box[0]["prompt"], "Voice Volume is now  80 percent.  Please enter the New value for Voice Volume.");
    EXPECT_EQ(box[0]["default"], " 80");
    std::vector<std::string> calls;
    for (const auto& e : c.Since("speech")) {
      const auto call = e["call"].get<std::string>();
      if (call == "Volume" || call == "VolumeLeft" || call == "VolumeRight") {
        calls.push_back(call + " " + std::to_string(e["value"].get<int>()));
      }
    }
    if (k.stored < 0) {
      EXPECT_TRUE(calls.empty()) << k.answer;
      EXPECT_EQ(c.m().speech.VoiceVolume, 80);
      EXPECT_EQ(c.SettingsWrites(), 0u);
      continue;
    }
    const auto v = std::to_string(k.stored);
    const std::vector<std::string> expected = sapi4 ? std::vector<std::string>{"VolumeLeft " + v, "VolumeRight " + v}
                                                    : std::vector<std::string>{"Volume " + v};
    EXPECT_EQ(calls, expected) << k.answer;
    EXPECT_EQ(c.m().speech.VoiceVolume, k.stored);
    EXPECT_EQ(Setting(c.SettingsOnDisk(), "VoiceVolume"), v);
    // The input box's own "Thank you.", and the floor explained when the answer was raised.
    std::vector<std::string> said{"Thank you."};
    if (k.raised) said.push_back(kRaised);
    const auto spoken = c.SpokenSince();
    EXPECT_EQ(std::vector<std::string>(spoken.begin() + 1, spoken.end()), said) << k.answer;
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, VoiceVolume,
                         ::testing::Values(VoiceVolumeCase{"150", 100}, VoiceVolumeCase{"-5", 10, true},
                                           VoiceVolumeCase{"0", 10, true}, VoiceVolumeCase{"9.4", 10, true},
                                           VoiceVolumeCase{"10", 10}, VoiceVolumeCase{"abc", -1},
                                           VoiceVolumeCase{"", -1}, VoiceVolumeCase{"no0", 10, true},
                                           VoiceVolumeCase{"40.5", 40}));

TEST(VoiceCommands, AVoiceOnceTurnedDownToNothingIsHeardAtTheNextStart) {
  // A file from a run that stored 0 (or a hand-edited one).
  CommandSession c(SecondStart({{"files", {{"program", {{"ORV.ini", "VoiceVolume = 0\r\n"}}}}}}));
  ASSERT_TRUE(c.started);
  const auto speech = c.session.Events("speech");
  const auto greeting = std::find_if(speech.begin(), speech.end(), [](const Json& e) {
    return e.value("text", std::string()) == "Orvella is running.  Hit F1 any time for help.";
  });
  ASSERT_NE(greeting, speech.end());
  EXPECT_EQ((*greeting)["volume"], 10);
  for (const auto& e : speech) {
    if (e["call"] == "Volume") {
      EXPECT_GE(e["value"].get<int>(), 10);
    }
  }
  EXPECT_EQ(Setting(c.SettingsOnDisk(), "VoiceVolume"), "10");
  // Mute is what silences it, and it is not stored.
  ASSERT_TRUE(c.Use("Ctrl+M"));
  ASSERT_TRUE(c.Use("F12"));
  EXPECT_TRUE(c.SpokenSince().empty());
  EXPECT_EQ(Setting(c.SettingsOnDisk(), "VoiceVolume"), "10");
}

TEST(VoiceCommands, MuteSilencesEverythingUntilUsedAgain) {
  CommandSession c;
  ASSERT_TRUE(c.Use("Ctrl+M"));
  auto checks = c.Since("menu_check");
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0]["control"], "mnuVoiceMute");
  EXPECT_EQ(checks[0]["checked"], true);
  EXPECT_EQ(c.SettingsWrites(), 0u);
  EXPECT_TRUE(c.SpokenSince().empty());

  // While muted, the commands still work and write; nothing is heard.
  ASSERT_TRUE(c.Use("F12"));
  EXPECT_EQ(c.m().speech.GetSpeed(), 4);
  EXPECT_EQ(c.SettingsWrites(), 1u);
  EXPECT_TRUE(c.SpokenSince().empty());
  ASSERT_TRUE(c.Use("cmdVoiceMike"));
  EXPECT_TRUE(c.SpokenSince().empty());

  ASSERT_TRUE(c.Use("mnuVoiceMute"));
  checks = c.Since("menu_check");
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0]["checked"], false);
  ASSERT_TRUE(c.Use("F11"));
  EXPECT_EQ(c.SpokenSince(), (std::vector<std::string>{"slowing down voice"}));
}

TEST(VoiceCommands, ClearSapiVersionReachesTheFileOnlyAtTheNextWriteAndTheNextStartAsks) {
  const auto dir = sim::MakeTempDir("orvella-clear");
  sim::SimPersistent persistent;
  const Json both = {{"sapi5", true}, {"sapi4", true}};
  {
    CommandSession first(SecondStart({{"speech", both}, {"dialogs", {{{"input", "4"}}, {{"answer", "ok"}}}}}), dir,
                         persistent);
    ASSERT_TRUE(first.started);
    EXPECT_EQ(Setting(first.SettingsOnDisk(), "SapiSelection"), "4");
    ASSERT_TRUE(first.Use("mnuVoiceClearSapiVersion", {Pressed(win::IDOK)}));
    const auto box = first.Since("dialog");
    ASSERT_EQ(box.size(), 1u);
    const std::string message =
        "Next time you start Orvella, if you have both sapi 4 and sapi 5 then you will get to choose which version "
        "of Sapi to use.";
    EXPECT_EQ(box[0]["prompt"], message);
    EXPECT_EQ(box[0]["buttons"], 0);
    EXPECT_EQ(box[0]["title"], "Orvella");
    EXPECT_EQ(first.SpokenSince(), (std::vector<std::string>{message + " Hit Enter.", "Thank you."}));
    EXPECT_EQ(first.SettingsWrites(), 0u);
    EXPECT_EQ(Setting(first.SettingsOnDisk(), "SapiSelection"), "4");
    EXPECT_EQ(first.m().speech.SapiVersion, 4);  // the engine in use stays for this run
    // Exit, answered No, writes the settings: now the choice is forgotten.
    ASSERT_TRUE(first.Use("mnuFileExit", {Pressed(win::IDNO)}));
    EXPECT_EQ(Setting(first.SettingsOnDisk(), "SapiSelection"), "0");
    first.m().Form_Terminate();  // a clean end: the next start asks nothing about a crash
  }
  {
    CommandSession second(SecondStart({{"speech", both}, {"dialogs", {{{"input", "5"}}, {{"answer", "ok"}}}}}), dir,
                          persistent);
    ASSERT_TRUE(second.started);
    const auto asked = second.session.Events("dialog");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0]["title"], "You have both versions present");
    EXPECT_EQ(second.m().speech.SapiVersion, 5);
    EXPECT_EQ(Setting(second.SettingsOnDisk(), "SapiSelection"), "5");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orv
