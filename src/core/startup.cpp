// Start-up, shutdown and the calibrated busy-wait delay.
#include <cmath>

#include "core/mouse.h"
#include "explore/desktop_icons.h"
#include "safety/run_status.h"
#include "settings/settings_file.h"
#include "speech/help_texts.h"
#include "speech/speech_engine.h"
#include "speech/spoken_prompts.h"
#include "text/text.h"
#include "tones/midi_output.h"
#include "tones/position_melody.h"

namespace orv {

namespace {
constexpr int kPassSteps = 1000;
constexpr std::int32_t kMaxPasses = 1000000;
constexpr const char* kFirstRunFlag = "DidWarn.flg";

// One pass of the busy-wait loop: an empty counting loop that the compiler must keep.
void CountingLoop() {
  volatile int counter = 0;
  for (int i = 0; i < kPassSteps; ++i) counter = counter + 1;
}

// Seconds from `from` to `to` on the seconds-since-midnight clock, across midnight.
double SecondsBetween(double from, double to) {
  double d = to - from;
  if (d < -1.0) d += 86400.0;
  return d;
}
}  // namespace

void Mouse::Calibrate() {
  const double start = os.toolkit.SecondsSinceMidnight();
  // The target lies about a second ahead: the whole second after the next one begins.
  const double target = std::nearbyint(start + 1.0);
  const double wait = target - start;  // between 0.5 and 1.5 seconds
  std::int32_t passes = 0;
  double elapsed = 0;
  while (passes < kMaxPasses) {
    CountingLoop();
    ++passes;
    elapsed = SecondsBetween(start, os.toolkit.SecondsSinceMidnight());
    if (elapsed > wait) break;
  }
  // The passes are measured against the time they took also when all of them ran before
  // the target came (1,000,000 passes take about 0.4 s on a current processor): counted
  // as a second's worth, they would make every delay 40 to 60 % short.
  if (elapsed <= 0) {
    LoopsPerSecond = kMaxPasses + 1;  // a clock that never moved measures nothing
    return;
  }
  // The passes that fit in one second, whatever part of a second the wait took.
  const double perSecond = static_cast<double>(passes) / elapsed;
  if (auto n = text::RoundToInt32(perSecond); n && *n > 0) LoopsPerSecond = *n;
}

void Mouse::CalibratedDelay(std::int32_t milliseconds) {
  const std::int64_t passes = static_cast<std::int64_t>(LoopsPerSecond) * milliseconds / 1000;
  for (std::int64_t i = 0; i < passes; ++i) {
    CountingLoop();
    (void)os.toolkit.SecondsSinceMidnight();
  }
}

void Mouse::ComputeScreenSize() {
  auto size = os.toolkit.ScreenSizePixels();
  if (!size) return;
  ScreenWidthPx = size->width;
  ScreenHeightPx = size->height;
}

void Mouse::Form_Load() {
  // One program per session: a second copy would sound and speak over the first, and would
  // take the first one's "running" for a crash. It says so and ends, touching none of the
  // first one's files.
  if (!os.toolkit.ClaimOnlyInstance()) {
    speech.ChooseSpeechEngine();
    prompts.SpokenMsgBox("Orvella is already running.", box::kOk, "Orvella");
    os.toolkit.EndProcess();
  }
  // A file that a kill or a power cut caught in the middle of its replacement still holds
  // its old content; what was left half written beside it goes before anything is read.
  for (const char* name : {SettingsFile::kFileName, RunStatusCheck::kFileName, kFirstRunFlag}) {
    os.files.RemoveUnfinishedWrite(Place::ProgramFolder, name);
  }
  // The busy-wait is measured first, because every spoken box and delay uses it; the timer
  // stays off until the very end, so nothing in between may rely on ticks.
  Calibrate();
  midi.MidiEnabled = true;
  SetTimer1(false);
  // Without a voice the program cannot tell the user anything, so the engine comes before
  // any question (and the process ends when there is none).
  speech.ChooseSpeechEngine();
  // How the previous run ended decides the careful-notes mode and the classes to avoid,
  // before any window of another program is inspected.
  runStatus.CheckRunStatusAtStartup();
  // Clicks anywhere reach the click handler from now on.
  os.toolkit.EnableClickHook();
  // Voices, rate and volume; the settings file is read later, so these are the defaults.
  speech.SetUpVoice();
  // Pending window messages run once before the desktop's icon view is looked for.
  PumpMessages();
  icons.FindDesktopIconView();
  // Tone defaults; nothing is sent, the device is not open yet.
  melody.MelodyFormat = 1;
  melody.InstrumentPreset = 1;
  midi.Program[kHorizontalChannel] = 50;
  midi.Program[kVerticalChannel] = 50;
  // The note table, the panel out of the way and the screen's size, then 300 ms before
  // the device opens.
  melody.BuildNoteTable();
  os.toolkit.MinimizePanel();
  ComputeScreenSize();
  CalibratedDelay(300);
  // The device and the user's settings; the start-up rate overrides the stored one for now.
  midi.OpenMidiDevice();
  settings.ReadSettings();
  speech.SetStartupRate();
  os.toolkit.MinimizePanel();
  // Three priming ticks with the timer off: the pointer's position, the tones and the
  // object under the pointer are known before the first real tick (a tick's
  // identification switches the timer on, so it is switched off again each time).
  for (int i = 0; i < 3; ++i) {
    Timer1_Timer();
    SetTimer1(false);
    speech.SpeakIfNew(std::string(" "), TextOrigin::Program);
  }
  // The start-up speed goes into the settings file, so the rate is back at its start-up
  // value after every start when the file is read again below.
  midi.CloseMidiDevice();
  settings.WriteSettings();
  speech.SetStartupRate();
  settings.WriteSettings();
  // The first-run question, then the flag file, written on every start that gets this far.
  // The flag lives beside the program: a program started at logon has a system folder as
  // its current directory, which it cannot write. A flag left in the current directory by
  // an earlier version still counts.
  if (os.files.FileExists(Place::ProgramFolder, kFirstRunFlag) || os.files.FileExists(Place::CurrentDirectory, kFirstRunFlag)) {
    speech.SpeakAndWait("Orvella is running.  Hit F1 any time for help.");
  } else {
    help.RunFirstRunGreeting();
  }
  os.files.WriteFile(Place::ProgramFolder, kFirstRunFlag, "Been there done that.\r\n");
  // The device again and the settings as written above; then the poll loop runs until the
  // process ends.
  midi.OpenMidiDevice();
  settings.ReadSettings();
  SetTimer1(true);
}

void Mouse::ConfirmQuit() {
  settings.WriteSettings();
  if (prompts.SpokenMsgBox("Do you want to quit from Orvella?", box::kYesNo, "Orvella") != box::kAnswerYes) return;
  speech.SpeakNow(" ");
  midi.CloseMidiDevice();
  SetTimer1(false);
  speech.SpeakAndWait("Orvella is ending. Goodbye.");
  runStatus.WriteStatus("stopped");
  os.toolkit.EndProcess();
}

void Mouse::mnuFileExit_Click() {
  midi.StopChannelNote(kHorizontalChannel);
  midi.StopChannelNote(kVerticalChannel);
  ConfirmQuit();
}

void Mouse::mnuFileMinimize_Click() { os.toolkit.MinimizePanel(); }

void Mouse::Form_Terminate() {
  runStatus.WriteStatus("stopped");
  speech.Silence();
  midi.CloseSoundDevices();
}

}  // namespace orv
