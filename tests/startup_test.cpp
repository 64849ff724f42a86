// Start-up, shutdown, the calibrated delay and the MIDI device's failure question, on the
// simulated desktop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "command_session.h"
#include "scenario/runner.h"
#include "platform/windows/win_constants.h"
#include "speech/text_preparation.h"
#include "text/text.h"

namespace orv {
namespace {

using sim::Json;
using sim::SimSession;

using cmdtest::SecondStart;

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Startup, SecondStartGreetsBrieflyAndEndsWithTheTimerOn) {
  SimSession s(SecondStart());
  ASSERT_TRUE(s.Start());
  EXPECT_TRUE(s.desk().timerEnabled);
  EXPECT_EQ(s.desk().timerIntervalMs, 30);
  EXPECT_TRUE(s.desk().clickHookOn);
  EXPECT_EQ(s.Events("dialog").size(), 0u);
  const auto spoken = s.Spoken();
  ASSERT_GE(spoken.size(), 2u);
  // The greeting is the last thing said; the second read of the settings file then speaks
  // the blank that comes before the speed is put back.
  EXPECT_EQ(spoken[spoken.size() - 2], "Orvella is running.  Hit F1 any time for help.");
  EXPECT_EQ(spoken.back(), " ");
  // Minimised twice; the device opened, closed for the settings writes, opened again.
  EXPECT_EQ(s.Events("window").size(), 2u);
  std::vector<std::string> device;
  for (const auto& e : s.Events("midi_device")) device.push_back(e["call"].get<std::string>());
  EXPECT_EQ(device, (std::vector<std::string>{"open", "close", "open"}));
  EXPECT_TRUE(s.mouse().midi.MidiOpen);
  EXPECT_TRUE(s.mouse().midi.MidiEnabled);
  // The flag file is rewritten on every start that gets this far.
  auto writes = s.Events("file_write");
  ASSERT_FALSE(writes.empty());
  bool flag = false;
  for (const auto& w : writes) {
    flag = flag || (w["path"] == "C:\\Program Files\\Orvella\\DidWarn.flg" && w["content"] == "Been there done that.\r\n");
  }
  EXPECT_TRUE(flag);
  // Tone defaults before the settings file is read.
  EXPECT_EQ(s.mouse().melody.InstrumentPreset, 1);
  EXPECT_EQ(s.mouse().midi.Program[13], 50);
  EXPECT_EQ(s.mouse().midi.Program[14], 50);
  EXPECT_DOUBLE_EQ(s.mouse().ScreenWidthPx, 800);
  EXPECT_DOUBLE_EQ(s.mouse().ScreenHeightPx, 600);
}

TEST(Startup, NoSpeechEngineShowsThePlainMessageAndEnds) {
  SimSession s(SecondStart({{"speech", {{"sapi5", false}, {"sapi4", false}}}, {"dialogs", {{{"answer", "ok"}}}}}));
  EXPECT_FALSE(s.Start());
  EXPECT_EQ(s.endReason, "EndProcess");
  auto dialogs = s.Events("dialog");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0]["prompt"], "I'm sorry but there is no voice that Orvella can use.");
  EXPECT_EQ(dialogs[0]["buttons"], 0);
  EXPECT_TRUE(s.Spoken().empty());  // the plain box is not spoken
  EXPECT_TRUE(s.Events("click_hook").empty());
}

// A second copy started while one runs would sound and speak over it and take its
// "running" for a crash: it says that Orvella runs, and ends without touching a file, with
// the status file and the settings (and a leftover of the first one's write) as they were.
TEST(Startup, ASecondCopySaysOrvellaIsAlreadyRunningAndEndsTouchingNoFile) {
  const Json files = {{"cwd", {{"DidWarn.flg", "Been there done that.\r\n"}}},
                      {"program", {{"status.txt", "running\r\n"}, {"ORV.ini", "VerticalVolume = 40\r\n"},
                                   {"ORV.ini.new-1", "half"}}}};
  SimSession s(Json{{"files", files}, {"another_copy_running", true}, {"dialogs", {{{"answer", "ok"}}}}});
  EXPECT_FALSE(s.Start());
  EXPECT_EQ(s.endReason, "EndProcess");
  auto dialogs = s.Events("dialog");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0]["prompt"], "Orvella is already running.");
  EXPECT_EQ(dialogs[0]["buttons"], 0);
  EXPECT_EQ(s.desk().transcript.front()["ev"], "instance");
  const auto spoken = s.Spoken();
  ASSERT_FALSE(spoken.empty());
  EXPECT_EQ(spoken.front(), "Orvella is already running. Hit Enter.");
  for (const char* kind : {"file_write", "file_append", "unfinished_write_removed", "midi_device", "click_hook"}) {
    EXPECT_TRUE(s.Events(kind).empty()) << kind;
  }
  const auto dir = s.desk().folders.programDir;
  EXPECT_EQ(ReadWhole(dir / "status.txt"), "running\r\n");
  EXPECT_EQ(ReadWhole(dir / "ORV.ini"), "VerticalVolume = 40\r\n");
  EXPECT_TRUE(std::filesystem::exists(dir / "ORV.ini.new-1"));
}

// --- the calibrated delay ------------------------------------------------------------------

struct CalibrationCase {
  const char* startTime;
};

class Calibration : public ::testing::TestWithParam<CalibrationCase> {};

TEST_P(Calibration, DelaysLastAboutTheAskedTimeAtAnyTimeOfDay) {
  SimSession s(SecondStart({{"start_time", GetParam().startTime}}));
  ASSERT_TRUE(s.Start());
  auto& m = s.mouse();
  // Each read of the simulated clock takes 0.1 ms, so about 10000 passes fit in a second.
  EXPECT_NEAR(m.LoopsPerSecond, 10000, 200);
  const auto before = s.desk().now();
  m.CalibratedDelay(300);
  EXPECT_NEAR(static_cast<double>(s.desk().now() - before) / 1000.0, 300.0, 10.0);
}

INSTANTIATE_TEST_SUITE_P(TimesOfDay, Calibration,
                         ::testing::Values(CalibrationCase{"12:00:00"}, CalibrationCase{"12:00:00.4"},
                                           CalibrationCase{"12:00:00.6"}, CalibrationCase{"23:59:59.2"},
                                           CalibrationCase{"23:59:59.7"}));

TEST(Calibration, AProcessorThatRunsEveryPassBeforeTheSecondEndsIsStillMeasured) {
  // 1,000,000 passes take 0.4 s here: all of them run before the target second comes.
  SimSession s(SecondStart({{"start_time", "12:00:00"}, {"clock_read_cost_us", 0.4}}));
  ASSERT_TRUE(s.Start());
  auto& m = s.mouse();
  EXPECT_NEAR(m.LoopsPerSecond, 2500000, 5000);
  const auto before = s.desk().now();
  m.CalibratedDelay(300);
  EXPECT_NEAR(static_cast<double>(s.desk().now() - before) / 1000.0, 300.0, 10.0);
}

TEST(Startup, WaitsThreeHundredMillisecondsBeforeOpeningTheDevice) {
  SimSession s(SecondStart());
  ASSERT_TRUE(s.Start());
  // Step 11 minimises the panel, step 14 opens the device; the wait lies between them.
  const double minimized = s.Events("window").front()["t"].get<double>();
  const double opened = s.Events("midi_device").front()["t"].get<double>();
  EXPECT_NEAR(opened - minimized, 300.0, 10.0);
}

TEST(Startup, EachPrimingTickSpeaksWhatLiesUnderThePointerAfresh) {
  const Json windows = Json::array(
      {{{"id", "save"}, {"class", "Button"}, {"text", "Save"}, {"rect", {0, 0, 100, 40}}},
       {{"id", "tray"},
        {"class", "Shell_TrayWnd"},
        {"rect", {0, 560, 800, 40}},
        {"children", {{{"id", "clock"}, {"class", "TrayClockWClass"}, {"text", "9:07 PM"}, {"client_rect", {700, 0, 100, 40}}}}}}});
  struct Case {
    Point pointer;
    std::vector<std::string> said;  // before the greeting
  };
  const std::string clock = PrepareSpeechText("System Clock, 9 oh 7 PM", false);
  const Case cases[] = {{{10, 10}, {"Save button", "Save button", "Save button"}},
                        // The blank that primes each tick is not a clock reading.
                        {{750, 580}, {"Tasck-Bar-" + clock, clock, clock}}};
  for (const auto& c : cases) {
    SimSession s(SecondStart({{"windows", windows}, {"pointer", {c.pointer.x, c.pointer.y}}}));
    ASSERT_TRUE(s.Start());
    std::vector<std::string> said;
    for (const auto& t : s.Spoken()) {
      if (t == "Orvella is running.  Hit F1 any time for help.") break;
      if (!text::IsBlank(t)) said.push_back(t);
    }
    EXPECT_EQ(said, c.said) << c.pointer.x;
  }
}

// --- the MIDI device's failure question ----------------------------------------------------

TEST(MidiFailure, NoDeviceAnsweredYesAsksOnceAndRetriesSilently) {
  SimSession s(SecondStart({{"midi", {{"devices", 0}}}, {"dialogs", {{{"answer", "yes"}}}}}));
  ASSERT_TRUE(s.Start());
  auto dialogs = s.Events("dialog");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0]["title"],
            "Can't find an available Midi Device; you may need to quit some other midi app");
  EXPECT_EQ(dialogs[0]["buttons"], 4);
  const auto spoken = s.Spoken();
  const std::string question =
      "The Midi device is already in use by another program. If I were you I would quit from the other program "
      "first. If the other program is not running anymore then you'll need to reboot to free up your midi port "
      "again. Do you want to run without midi? Y for yes, N for No.";
  EXPECT_NE(std::find(spoken.begin(), spoken.end(), question), spoken.end());
  EXPECT_NE(std::find(spoken.begin(), spoken.end(), "Yes."), spoken.end());
  EXPECT_TRUE(s.mouse().midi.MidiFailureWarned);
  // Later openings (step 21 here) do not ask again; with no device reported they try the
  // mapper silently, which this desktop lets open.
  EXPECT_TRUE(s.mouse().midi.MidiOpen);
  s.mouse().midi.CloseMidiDevice();
  s.mouse().midi.OpenMidiDevice();
  EXPECT_EQ(s.Events("dialog").size(), 1u);
}

TEST(MidiFailure, BusyDeviceAnsweredYesRunsWithoutTonesAndNeverAsksAgain) {
  SimSession s(SecondStart({{"midi", {{"devices", 1}, {"open_result", 4}}}, {"dialogs", {{{"answer", "yes"}}}}}));
  ASSERT_TRUE(s.Start());
  EXPECT_EQ(s.Events("dialog").size(), 1u);
  EXPECT_FALSE(s.mouse().midi.MidiOpen);
  s.mouse().midi.OpenMidiDevice();  // still busy: silent
  EXPECT_EQ(s.Events("dialog").size(), 1u);
  s.desk().midiOpenResult = 0;  // the other program let go of the device
  s.mouse().midi.OpenMidiDevice();
  EXPECT_TRUE(s.mouse().midi.MidiOpen);
  EXPECT_EQ(s.Events("dialog").size(), 1u);
}

// A system that knows why there are no tones (nothing to play them with is installed) has
// the question say that, not that another program holds the device.
TEST(MidiFailure, AKnownCauseIsSaidInsteadOfABusyDevice) {
  const std::string why = "No sound font is installed. Install the package timgm6mb-soundfont.";
  SimSession s(SecondStart({{"midi", {{"devices", 1}, {"open_result", 1}, {"problem", why}}},
                            {"dialogs", {{{"answer", "yes"}}}}}));
  ASSERT_TRUE(s.Start());
  auto dialogs = s.Events("dialog");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0]["title"], "Orvella cannot play its tones");
  EXPECT_EQ(dialogs[0]["prompt"], why + " Do you want to run without midi?");
  EXPECT_EQ(dialogs[0]["buttons"], 4);
  const auto spoken = s.Spoken();
  EXPECT_NE(std::find(spoken.begin(), spoken.end(), why + " Do you want to run without midi? Y for yes, N for No."),
            spoken.end());
  EXPECT_FALSE(s.mouse().midi.MidiOpen);
}

TEST(MidiFailure, NoDeviceAnsweredNoEndsAtOnce) {
  SimSession s(SecondStart({{"midi", {{"devices", 0}}}, {"dialogs", {{{"answer", "no"}}}}}));
  EXPECT_FALSE(s.Start());
  EXPECT_EQ(s.endReason, "EndProcess");
  EXPECT_TRUE(s.Events("playsound").empty());
  EXPECT_TRUE(s.Events("midi_device").empty());
}

TEST(MidiFailure, BusyDeviceAnsweredNoClosesTheSoundDevicesThenEnds) {
  SimSession s(SecondStart({{"midi", {{"devices", 2}, {"open_result", 4}}}, {"dialogs", {{{"answer", "no"}}}}}));
  EXPECT_FALSE(s.Start());
  auto sounds = s.Events("playsound");
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0]["sound"], "1");
  EXPECT_EQ(sounds[0]["module"], 1);
  EXPECT_EQ(sounds[0]["flags"], 11);
  // Nothing after the end: no flag file, no ready.
  EXPECT_TRUE(s.Events("ready").empty());
}

TEST(MidiFailure, RunningWithoutMidiDeclinedIsACleanEndAndTheNextStartAsksNothingOfACrash) {
  for (const Json& midi : {Json{{"devices", 0}}, Json{{"devices", 2}, {"open_result", 4}}}) {
    const auto dir = sim::MakeTempDir("orvella-midi-no");
    sim::SimPersistent persistent;
    {
      SimSession s(SecondStart({{"midi", midi}, {"dialogs", {{{"answer", "no"}}}}}), dir, persistent);
      EXPECT_FALSE(s.Start());
      const auto writes = s.Events("file_write");
      ASSERT_FALSE(writes.empty());
      EXPECT_EQ(writes.back()["path"], "C:\\Program Files\\Orvella\\status.txt");
      EXPECT_EQ(writes.back()["content"], "stopped\r\n") << midi.dump();
    }
    {
      SimSession s(SecondStart({{"midi", midi}, {"dialogs", {{{"answer", "yes"}}}}}), dir, persistent);
      ASSERT_TRUE(s.Start());
      const auto dialogs = s.Events("dialog");
      ASSERT_EQ(dialogs.size(), 1u) << midi.dump();  // the MIDI question only
      EXPECT_EQ(dialogs[0]["title"], "Can't find an available Midi Device; you may need to quit some other midi app");
    }
    std::filesystem::remove_all(dir);
  }
}

// --- shutdown --------------------------------------------------------------------------------

TEST(Shutdown, ExitAnsweredNoChangesNothingButTheSettingsWrite) {
  SimSession s(SecondStart({{"dialogs", {{{"answer", "no"}}}},
                            {"timeline", {{{"at", 100}, {"command", "mnuFileExit"}}}}}));
  ASSERT_TRUE(s.Start());
  ASSERT_TRUE(s.RunFor(1000));
  EXPECT_FALSE(s.endReason.has_value());
  auto dialogs = s.Events("dialog");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0]["prompt"], "Do you want to quit from Orvella?");
  EXPECT_EQ(dialogs[0]["title"], "Orvella");
  const auto spoken = s.Spoken();
  EXPECT_EQ(spoken[spoken.size() - 2], "Do you want to quit from Orvella? Y for yes, N for No.");
  EXPECT_EQ(spoken.back(), "No.");
  EXPECT_TRUE(s.mouse().midi.MidiOpen);
  EXPECT_TRUE(s.desk().timerEnabled);  // the spoken box restores the timer
}

TEST(Shutdown, ExitAnsweredYesSaysGoodbyeWritesStoppedAndEnds) {
  SimSession s(SecondStart({{"dialogs", {{{"answer", "yes"}}}},
                            {"timeline", {{{"at", 100}, {"command", "mnuFileExit"}}}}}));
  ASSERT_TRUE(s.Start());
  EXPECT_FALSE(s.RunFor(5000));
  EXPECT_EQ(s.endReason, "EndProcess");
  const auto spoken = s.Spoken();
  ASSERT_GE(spoken.size(), 2u);
  EXPECT_EQ(spoken[spoken.size() - 2], "Yes.");
  EXPECT_EQ(spoken.back(), "Orvella is ending. Goodbye.");
  EXPECT_FALSE(s.mouse().midi.MidiOpen);
  EXPECT_FALSE(s.desk().timerEnabled);
  const auto writes = s.Events("file_write");
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back()["path"], "C:\\Program Files\\Orvella\\status.txt");
  EXPECT_EQ(writes.back()["content"], "stopped\r\n");
  // The goodbye is said to its end before the status is written.
  EXPECT_GT(writes.back()["t"].get<double>(), s.Events("speech").back()["t"].get<double>());
  EXPECT_TRUE(s.Events("playsound").empty());  // the teardown does not run on this road
}

TEST(Shutdown, ClosingTheWindowWritesStoppedSilencesAndClosesTheDevice) {
  SimSession s(SecondStart({{"timeline", {{{"at", 200}, {"close", true}}}}}));
  ASSERT_TRUE(s.Start());
  EXPECT_FALSE(s.RunFor(1000));
  EXPECT_EQ(s.endReason, "window closed");
  EXPECT_TRUE(s.Events("dialog").empty());  // no question
  const auto writes = s.Events("file_write");
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back()["content"], "stopped\r\n");
  const auto speech = s.Events("speech");
  ASSERT_FALSE(speech.empty());
  EXPECT_EQ(speech.back()["text"], " ");
  EXPECT_FALSE(speech.back().contains("flags"));  // the engine's default flags
  EXPECT_EQ(s.Events("midi_device").back()["call"], "close");
  EXPECT_EQ(s.Events("playsound").size(), 1u);
}

TEST(Shutdown, ClosingUnderSapi4ResetsTheAudio) {
  SimSession s(SecondStart({{"speech", {{"sapi5", false}, {"sapi4", true}}},
                            {"timeline", {{{"at", 200}, {"close", true}}}}}));
  ASSERT_TRUE(s.Start());
  s.RunFor(1000);
  const auto speech = s.Events("speech");
  ASSERT_FALSE(speech.empty());
  EXPECT_EQ(speech.back()["call"], "AudioReset");
}

}  // namespace
}  // namespace orv
