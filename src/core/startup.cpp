// Start-up, shutdown and the calibrated busy-wait delay.
#include <cmath>

#include "core/mouse.h"
#include "platform/win_constants.h"
#include "text/text.h"

namespace orv {

namespace {
constexpr int kPassSteps = 1000;
constexpr std::int32_t kMaxPasses = 1000000;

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
  std::int32_t pass = 1;
  double elapsed = 0;
  bool reached = false;
  for (; pass <= kMaxPasses; ++pass) {
    CountingLoop();
    elapsed = SecondsBetween(start, os.toolkit.SecondsSinceMidnight());
    if (elapsed > wait) {
      reached = true;
      break;
    }
  }
  if (!reached) {
    LoopsPerSecond = kMaxPasses + 1;
    return;
  }
  // The passes that fit in one second, whatever part of a second the wait took.
  const double perSecond = static_cast<double>(pass) / elapsed;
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
  auto twips = os.toolkit.ScreenSizeTwips();
  auto perPixel = os.toolkit.TwipsPerPixel();
  if (!twips || !perPixel) return;
  if (perPixel->width != 0) ScreenWidthPx = twips->width / perPixel->width;
  if (perPixel->height != 0) ScreenHeightPx = twips->height / perPixel->height;
}

void Mouse::Form_Load() {
  // 1-3
  Calibrate();
  midi.MidiEnabled = true;
  SetTimer1(false);
  // 4. The speech engine (ends the process when there is none).
  speech.ChooseSpeechEngine();
  // 5. How the previous run ended.
  runStatus.CheckRunStatusAtStartup();
  // 6. Clicks anywhere reach the click handler from now on.
  os.toolkit.EnableClickHook();
  // 7. Voices, rate and volume.
  speech.SetUpVoice();
  // 8.
  PumpMessages();
  icons.FindDesktopIconView();
  // 9. Tone defaults; nothing is sent, the device is not open yet.
  melody.MelodyFormat = 1;
  melody.InstrumentPreset = 1;
  midi.Program[kHorizontalChannel] = 50;
  midi.Program[kVerticalChannel] = 50;
  // 10-13
  melody.BuildNoteTable();
  os.toolkit.MinimizePanel();
  ComputeScreenSize();
  CalibratedDelay(300);
  // 14-16
  midi.OpenMidiDevice();
  settings.ReadSettings();
  speech.SetStartupRate();
  os.toolkit.MinimizePanel();
  // 17. Three priming ticks.
  for (int i = 0; i < 3; ++i) {
    Timer1_Timer();
    SetTimer1(false);
    speech.SpeakIfNew(std::string(" "));
  }
  // 18. The start-up speed goes into the settings file.
  midi.CloseMidiDevice();
  settings.WriteSettings();
  speech.SetStartupRate();
  settings.WriteSettings();
  // 19-20. The first-run question, then the flag file.
  if (os.files.FileExists("DidWarn.flg")) {
    speech.SpeakAndWait("Orvella is running.  Hit F1 any time for help.");
  } else {
    help.RunFirstRunGreeting();
  }
  os.files.WriteFile("DidWarn.flg", "Been there done that.\r\n");
  // 21-22
  midi.OpenMidiDevice();
  settings.ReadSettings();
  SetTimer1(true);
}

void Mouse::ConfirmQuit() {
  settings.WriteSettings();
  if (prompts.SpokenMsgBox("Do you want to quit from Orvella?", win::MB_YESNO, "Orvella") != win::IDYES) return;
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
