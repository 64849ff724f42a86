// A user changes the settings in one run; the next run starts with them in force and with
// the speech speed back at its start-up value.
#include <gtest/gtest.h>

#include <filesystem>

#include "command_session.h"

namespace orv {
namespace {

using cmdtest::CommandSession;
using cmdtest::Json;
using cmdtest::Pressed;
using cmdtest::SecondStart;
using cmdtest::Setting;
using cmdtest::Typed;

TEST(SettingsJourney, ChangesOfOneRunAreInForceInTheNext) {
  const auto dir = sim::MakeTempDir("orvella-journey");
  sim::SimPersistent persistent;
  {
    // A first start, accepted; then the user sets everything and quits through the menu.
    CommandSession first(Json{{"dialogs", {{{"answer", "yes"}}, {{"answer", "ok"}}}}}, dir, persistent);
    ASSERT_TRUE(first.started);
    ASSERT_TRUE(first.Use("cmdMouseInstrumentPreset", {Typed("7")}));
    ASSERT_TRUE(first.Use("mnuMidiVertInstrument", {Typed("12")}));
    ASSERT_TRUE(first.Use("cmdChangeMouseMelodyFormat", {Typed("1")}));
    ASSERT_TRUE(first.Use("mnuMidiHorizVolume", {Typed("70")}));
    ASSERT_TRUE(first.Use("mnuMidiVertVolume", {Typed("60")}));
    ASSERT_TRUE(first.Use("mnuMidiDingVolume", {Typed("15")}));
    ASSERT_TRUE(first.Use("mnuMidiKeyboardScaling", {Typed("29")}));
    ASSERT_TRUE(first.Use("cmdVoiceSam"));
    ASSERT_TRUE(first.Use("mnuVoiceVolume", {Typed("55")}));
    ASSERT_TRUE(first.Use("F12"));
    ASSERT_TRUE(first.Use("F12"));
    ASSERT_TRUE(first.Use("Ctrl+M"));
    EXPECT_EQ(first.m().speech.GetSpeed(), 5);
    EXPECT_FALSE(first.Use("mnuFileExit", {Pressed(win::IDYES)}));
    EXPECT_EQ(first.session.endReason, "EndProcess");
    EXPECT_EQ(Setting(first.SettingsOnDisk(), "VoiceSpeed"), "75");
  }
  {
    CommandSession second(Json::object(), dir, persistent);
    ASSERT_TRUE(second.started);
    auto& m = second.m();
    EXPECT_TRUE(second.session.Events("dialog").empty());  // no first-run question any more
    EXPECT_EQ(m.melody.InstrumentPreset, 0);
    EXPECT_EQ(m.midi.Program[13], 75);
    EXPECT_EQ(m.midi.Program[14], 12);
    EXPECT_EQ(m.melody.MelodyFormat, 0);
    EXPECT_EQ(m.melody.HorizontalVolume, 70);
    EXPECT_EQ(m.melody.VerticalVolume, 60);
    EXPECT_EQ(m.toneCommands.DingVolume, 15);
    EXPECT_FLOAT_EQ(m.melody.KeyboardScaling, 0.29f);
    EXPECT_EQ(m.speech.VoiceSelection, 2);
    EXPECT_EQ(m.speech.VoiceVolume, 55);
    EXPECT_FALSE(m.speech.VoiceMuted);  // muting is not stored
    // The stored speed was applied and then replaced by the start-up speed.
    EXPECT_EQ(m.speech.GetSpeed(), 3);
    EXPECT_EQ(Setting(second.SettingsOnDisk(), "VoiceSpeed"), "65");
    // The greeting of this start is said with the stored voice and loudness.
    const auto speech = second.session.Events("speech");
    const auto hello = std::find_if(speech.begin(), speech.end(), [](const Json& e) {
      return e.value("text", std::string()) == "Orvella is running.  Hit F1 any time for help.";
    });
    ASSERT_NE(hello, speech.end());
    EXPECT_EQ((*hello)["voice"], "Microsoft Sam");
    EXPECT_EQ((*hello)["volume"], 55);
    EXPECT_EQ((*hello)["rate"], 3);
    // Moving to the top right corner sounds the stored instruments with the stored volumes,
    // made softer by the stored keyboard scaling (cell 19: 5 x 0.29 x 19 = 27.55 less).
    second.mark = second.desk().transcript.size();
    second.desk().MovePointer(second.desk().now() + 10'000, Point{799, 0});
    ASSERT_TRUE(second.session.RunFor(100));
    std::vector<std::string> notes;
    for (const auto& e : second.Since("midi")) {
      if (e["kind"] == "note_off") continue;
      std::string line = e["kind"].get<std::string>() + " " + std::to_string(e["channel"].get<int>()) + " " +
                         std::to_string(e["data1"].get<int>());
      if (e.contains("data2")) line += " " + std::to_string(e["data2"].get<int>());
      notes.push_back(line);
    }
    ASSERT_GE(notes.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(notes.begin(), notes.begin() + 4),
              (std::vector<std::string>{"program 14 12", "note_on 14 59 52", "program 13 75", "note_on 13 95 42"}));
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orv
