// The tone settings commands, seen from outside: the boxes they open, what they store, the
// MIDI messages around them and the settings file they write.
#include <gtest/gtest.h>

#include "command_session.h"

namespace orv {
namespace {

using cmdtest::Cancelled;
using cmdtest::CommandSession;
using cmdtest::Json;
using cmdtest::Setting;
using cmdtest::Typed;

// The MIDI messages the device accepted since the last command, as "kind channel data1".
std::vector<std::string> Midi(CommandSession& c) {
  std::vector<std::string> out;
  for (const auto& e : c.Since("midi")) {
    out.push_back(e["kind"].get<std::string>() + " " + std::to_string(e["channel"].get<int>()) + " " +
                  std::to_string(e["data1"].get<int>()));
  }
  return out;
}

TEST(ToneCommands, PresetThreeSetsBothInstrumentsAndTheNextNotesUseThem) {
  CommandSession c;
  ASSERT_TRUE(c.started);
  ASSERT_TRUE(c.Use("cmdMouseInstrumentPreset", {Typed("3")}));
  const auto box = c.Since("dialog");
  ASSERT_EQ(box.size(), 1u);
  EXPECT_EQ(box[0]["title"], "The Present Preset Number is 1");
  EXPECT_EQ(box[0]["prompt"], "Please select a Mouse Instument Preset (1 thru 8)");
  EXPECT_EQ(box[0]["default"], "1");
  EXPECT_EQ(c.m().melody.InstrumentPreset, 3);
  EXPECT_EQ(c.m().midi.Program[14], 35);
  EXPECT_EQ(c.m().midi.Program[13], 44);
  // The device is closed around the box, opened again afterwards, and the timer is back on.
  std::vector<std::string> device;
  for (const auto& e : c.Since("midi_device")) device.push_back(e["call"].get<std::string>());
  EXPECT_EQ(device, (std::vector<std::string>{"close", "open"}));
  EXPECT_TRUE(c.desk().timerEnabled);
  EXPECT_EQ(c.SettingsWrites(), 1u);
  EXPECT_EQ(Setting(c.SettingsOnDisk(), "InstrumentPreset"), "3");
  EXPECT_EQ(Setting(c.SettingsOnDisk(), "VerticalInstrument"), "35");
  EXPECT_EQ(Setting(c.SettingsOnDisk(), "HorizontalInstrument"), "44");

  // The programs changed while the device was closed; the next note on each channel is
  // preceded by its program change.
  c.mark = c.desk().transcript.size();
  c.m().midi.Note[14] = 45;
  c.m().midi.Velocity[14] = 20;
  c.m().midi.PlayChannelNote(14);
  c.m().midi.Note[13] = 80;
  c.m().midi.PlayChannelNote(13);
  EXPECT_EQ(Midi(c), (std::vector<std::string>{"program 14 35", "note_on 14 45", "program 13 44", "note_on 13 80"}));
}

TEST(ToneCommands, PresetAnswersOutsideOneToEightChangeNothingButTheFileIsWritten) {
  for (const auto& answer : {Typed("9"), Typed("0"), Typed("abc"), Cancelled()}) {
    CommandSession c;
    ASSERT_TRUE(c.Use("mnuMidiMouseInstrumentPreset", {answer}));
    EXPECT_EQ(c.m().melody.InstrumentPreset, 1) << answer.text;
    EXPECT_EQ(c.m().midi.Program[13], 50);
    EXPECT_EQ(c.m().midi.Program[14], 50);
    EXPECT_EQ(c.SettingsWrites(), 1u);
    EXPECT_EQ(c.Since("midi_device").size(), 2u);  // closed and opened again all the same
  }
}

TEST(ToneCommands, PresetAnswerIsRoundedHalfToEven) {
  CommandSession c;
  ASSERT_TRUE(c.Use("cmdMouseInstrumentPreset", {Typed("2.5")}));
  EXPECT_EQ(c.m().melody.InstrumentPreset, 2);
  EXPECT_EQ(c.m().midi.Program[14], 32);
  EXPECT_EQ(c.m().midi.Program[13], 72);
}

TEST(ToneCommands, MelodyFormatAnswerIsTruncated) {
  struct Case {
    const char* answer;
    std::int32_t format;
  };
  for (const Case& k : {Case{"2.9", 1}, Case{"4", 3}, Case{"1", 0}, Case{"5", 1}, Case{"0.9", 1}, Case{"", 1}}) {
    CommandSession c;
    ASSERT_TRUE(c.Use("cmdChangeMouseMelodyFormat", {Typed(k.answer)}));
    EXPECT_EQ(c.m().melody.MelodyFormat, k.format) << k.answer;
    EXPECT_EQ(c.SettingsWrites(), 1u);
    const auto box = c.Since("dialog");
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0]["title"], "The Present Preset Number is 2");
    EXPECT_EQ(box[0]["default"], "2");
    EXPECT_EQ(box[0]["prompt"],
              "Please select a Mouse Melody Format (1 thru 4)\r\n\r\n1 = Two Tone Chromatic\r\n2 = Two Tone "
              "Scales\r\n3 = One Tone Chromatic\r\n4 = One Tone Scales");
  }
}

TEST(ToneCommands, InstrumentNumbersAboveZeroLeaveThePreset) {
  struct Case {
    const char* command;
    const char* answer;
    int channel;
    std::int32_t program;
    std::int32_t preset;
  };
  for (const Case& k :
       {Case{"mnuMidiHorizInstrument", "0", 13, 50, 1}, Case{"mnuMidiHorizInstrument", "-4", 13, 50, 1},
        Case{"mnuMidiHorizInstrument", "letters", 13, 50, 1},
        Case{"mnuMidiHorizInstrument", "300", 13, 50, 0},  // the channel ignores it
        Case{"mnuMidiHorizInstrument", "255", 13, 255, 0}, Case{"mnuMidiVertInstrument", "71.5", 14, 72, 0}}) {
    CommandSession c;
    ASSERT_TRUE(c.Use(k.command, {Typed(k.answer)}));
    EXPECT_EQ(c.m().midi.Program[k.channel], k.program) << k.command << " " << k.answer;
    EXPECT_EQ(c.m().midi.Program[k.channel == 13 ? 14 : 13], 50);
    EXPECT_EQ(c.m().melody.InstrumentPreset, k.preset) << k.command << " " << k.answer;
    EXPECT_EQ(c.SettingsWrites(), 1u);
  }
}

TEST(ToneCommands, InstrumentBoxesNameTheirToneAndProposeItsProgram) {
  CommandSession c;
  ASSERT_TRUE(c.Use("mnuMidiHorizInstrument", {Cancelled()}));
  auto box = c.Since("dialog");
  ASSERT_EQ(box.size(), 1u);
  EXPECT_EQ(box[0]["title"], "Change Mouse Horizontal Instrument Dialog");
  EXPECT_EQ(box[0]["prompt"],
            "Please enter new horizontal instrument number\r\n\r\n(This is for the higher sounding tone)");
  EXPECT_EQ(box[0]["default"], "50");
  ASSERT_TRUE(c.Use("mnuMidiVertInstrument", {Cancelled()}));
  box = c.Since("dialog");
  ASSERT_EQ(box.size(), 1u);
  EXPECT_EQ(box[0]["title"], "Change Mouse Vertical Instrument Dialog");
  EXPECT_EQ(box[0]["prompt"],
            "Please enter new vertical instrument number\r\n\r\n(This is for the lower sounding tone)");
}

struct VolumeCase {
  const char* answer;
  std::int32_t stored;  // -1: nothing stored, nothing written
};
void PrintTo(const VolumeCase& c, std::ostream* os) { *os << "answer '" << c.answer << "'"; }

class ToneVolume : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(ToneVolume, AnswerIsLimitedToZeroToHundredOrIgnored) {
  const auto& k = GetParam();
  CommandSession c;
  c.m().melody.HorizontalVolume = 35;
  ASSERT_TRUE(c.Use("mnuMidiHorizVolume", {Typed(k.answer)}));
  const auto box = c.Since("dialog");
  ASSERT_EQ(box.size(), 1u);
  EXPECT_EQ(box[0]["title"], "InputBox");
  EXPECT_EQ(box[0]["prompt"],
            "Horizontal Volume is now 35 percent.  Please enter the New value for Horizontal Volume.");
  EXPECT_EQ(box[0]["default"], "35");
  if (k.stored < 0) {
    EXPECT_EQ(c.m().melody.HorizontalVolume, 35) << k.answer;
    EXPECT_EQ(c.SettingsWrites(), 0u) << k.answer;
  } else {
    EXPECT_EQ(c.m().melody.HorizontalVolume, k.stored) << k.answer;
    EXPECT_EQ(Setting(c.SettingsOnDisk(), "HorizontalVolume"), std::to_string(k.stored));
  }
  // The volume commands leave the device and the timer alone.
  EXPECT_TRUE(c.Since("midi_device").empty());
  EXPECT_TRUE(c.desk().timerEnabled);
}

INSTANTIATE_TEST_SUITE_P(Answers, ToneVolume,
                         ::testing::Values(VolumeCase{"150", 100}, VolumeCase{"-20", 0}, VolumeCase{"abc", -1},
                                           VolumeCase{"x0", 0}, VolumeCase{"0", 0}, VolumeCase{"", -1},
                                           VolumeCase{"62.5", 62}, VolumeCase{"1e30", 100},
                                           VolumeCase{" 45 percent", 45}));

TEST(ToneCommands, EachVolumeCommandStoresItsOwnSetting) {
  struct Case {
    const char* command;
    const char* prompt;
    const char* key;
  };
  for (const Case& k :
       {Case{"mnuMidiVertVolume", "Vertical Volume is now 0 percent.  Please enter the New value for Vertical Volume.",
             "VerticalVolume"},
        Case{"mnuMidiDingVolume", "Ding Volume is now 0 percent.  Please enter the New value for Ding Volume.",
             "DoDingVolume"}}) {
    CommandSession c;
    ASSERT_TRUE(c.Use(k.command, {Typed("42")}));
    const auto box = c.Since("dialog");
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0]["prompt"], k.prompt);
    EXPECT_EQ(Setting(c.SettingsOnDisk(), k.key), "42") << k.command;
    EXPECT_EQ(Setting(c.SettingsOnDisk(), "HorizontalVolume"), "0") << k.command;
  }
}

TEST(ToneCommands, KeyboardScalingTwentyNineIsShownAsTwentyNineNextTime) {
  CommandSession c;
  ASSERT_TRUE(c.Use("mnuMidiKeyboardScaling", {Typed("29")}));
  EXPECT_FLOAT_EQ(c.m().melody.KeyboardScaling, 0.29f);
  EXPECT_EQ(Setting(c.SettingsOnDisk(), "KeyboardScaling"), "29");
  ASSERT_TRUE(c.Use("mnuMidiKeyboardScaling", {Cancelled()}));
  const auto box = c.Since("dialog");
  ASSERT_EQ(box.size(), 1u);
  EXPECT_EQ(box[0]["prompt"],
            "Keyboard Scaling for Midi Note Volume is now 29 percent.  Please enter the New value for Keyboard "
            "Scaling.");
  EXPECT_EQ(box[0]["default"], "29");
  EXPECT_EQ(c.SettingsWrites(), 0u);
}

TEST(ToneCommands, APresetAfterMidiWasSwitchedOffOpensTheDeviceAgain) {
  CommandSession c;
  ASSERT_TRUE(c.Use("mnuMidiOnOff"));
  EXPECT_FALSE(c.m().midi.MidiOpen);
  ASSERT_TRUE(c.Use("cmdMouseInstrumentPreset", {Typed("2")}));
  EXPECT_TRUE(c.m().midi.MidiOpen);      // the position tones sound again
  EXPECT_FALSE(c.m().midi.MidiEnabled);  // the event sounds stay off
}

TEST(ToneCommands, ATickCannotSoundWhileTheInstrumentBoxIsOpen) {
  // The box stays open for two seconds: no tick, no note, no click word meanwhile.
  CommandSession c(cmdtest::SecondStart({{"record_ticks", true}}));
  auto answer = Typed("4");
  answer.after = 2'000'000;
  ASSERT_TRUE(c.Use("cmdMouseInstrumentPreset", {answer}, 2100));
  double opened = 0, closed = 0;
  for (const auto& e : c.Since("dialog")) opened = e["t"].get<double>();
  for (const auto& e : c.Since("dialog_answer")) closed = e["t"].get<double>();
  ASSERT_GT(closed - opened, 1999);
  for (const auto& e : c.Since("tick")) {
    const double t = e["t"].get<double>();
    EXPECT_FALSE(t > opened && t < closed) << t;
  }
  EXPECT_FALSE(c.Since("tick").empty());  // the timer runs again afterwards
}

}  // namespace
}  // namespace orv
