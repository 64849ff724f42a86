// Mouse: the control panel object, the program's one object from start-up to exit.
//
// It owns one component per area; each component owns the fields that its own behaviour
// writes and reaches the others through the Mouse it belongs to. Field and operation names
// follow the behaviour they implement (StillTicks, SpeakIfNew, mOfficialClassName).
//
// This header names the components without defining them: a component includes it and the
// headers of the components it uses. Mouse's own users (the backends' mains, the scenario
// runner, the tests) include core/program.h, which brings every component.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace orv {

class MidiOutput;
class PositionMelody;
class EventSounds;
class ToneCommands;
class SpeechEngine;
class TextPreparation;
class SpokenPrompts;
class VoiceCommands;
class HelpTexts;
class SettingsFile;
class AutoStart;
class Dispatcher;
class AccessibilityReader;
class MenuReader;
class ControlDescriptions;
class ListBoxReader;
class DesktopIconReader;
class EditReader;
class ClickAnnouncer;
class RunStatusCheck;
class BadClasses;
class CrashReport;

class Mouse : public AppEvents {
 public:
  explicit Mouse(Platform& os);
  ~Mouse() override;
  Mouse(const Mouse&) = delete;
  Mouse& operator=(const Mouse&) = delete;

  Platform os;

 private:
  // The components themselves, made in the order below (and ended in the reverse order).
  struct Components;
  std::unique_ptr<Components> components_;

 public:
  // Tone engine.
  MidiOutput& midi;
  PositionMelody& melody;
  EventSounds& events;
  ToneCommands& toneCommands;
  // Speech.
  SpeechEngine& speech;
  TextPreparation& prep;
  SpokenPrompts& prompts;
  VoiceCommands& voiceCommands;
  HelpTexts& help;
  // Settings and system integration.
  SettingsFile& settings;
  AutoStart& autoStart;
  // Screen exploration.
  Dispatcher& dispatcher;
  AccessibilityReader& acc;
  MenuReader& menus;
  ControlDescriptions& controls;
  ListBoxReader& listBoxes;
  DesktopIconReader& icons;
  EditReader& edits;
  ClickAnnouncer& clicks;
  // Crash safety.
  RunStatusCheck& runStatus;
  BadClasses& badClasses;
  CrashReport& crashReport;

  // --- start-up and shutdown ---
  std::int32_t LoopsPerSecond = 0;
  bool Sapi5Available = false;
  bool Sapi4Available = false;
  double ScreenWidthPx = 0;
  double ScreenHeightPx = 0;

  // Has the toolkit make the control panel window from the command table's description;
  // false when the window cannot be made. The backends' mains call it before Form_Load.
  bool MakePanel();
  void Form_Load();
  void Form_Terminate();
  void ConfirmQuit();
  void mnuFileExit_Click();
  void mnuFileMinimize_Click();
  void CalibratedDelay(std::int32_t milliseconds);

  // --- poll loop ---
  Point PointerPos;
  std::int32_t LastPointerX = 0;
  std::int32_t LastPointerY = 0;
  std::int32_t StillTicks = 0;
  bool PointerActive = false;
  bool TonesStopPending = false;
  bool CtrlDown = false;
  bool PrevCtrlDown = false;
  bool ShiftDown = false;
  bool TickShiftDown = false;     // Shift as the last tick's start found it
  bool CtrlPressedAlone = false;  // Ctrl went down without Shift and is still held
  bool AnnouncingTopWindow = false;
  std::int32_t EventSoundTicks = 0;

  void Timer1_Timer();
  void PollPointer();
  // At rest with the tones stopped and no click word or event sound left: until the user
  // acts, every tick would find what the last one found.
  bool NothingToDoUntilInput();

  // Timer1 helpers.
  void SetTimer1(bool enabled) { os.toolkit.SetTimerEnabled(enabled); }
  bool Timer1Enabled() { return os.toolkit.TimerEnabled(); }
  // Whether the key is down or was pressed since it was last asked about; nullopt when the
  // query failed.
  std::optional<bool> KeyDown(Key key);
  void PumpMessages() { os.toolkit.PumpMessages(); }

  // Runs the command bound to a control name (menu item or button); false when unknown.
  bool RunCommand(const std::string& control);

  // AppEvents.
  void OnTimer() override { Timer1_Timer(); }
  void OnButtonEvent(ButtonEvent event) override;
  void OnCommand(const std::string& control) override { RunCommand(control); }
  void OnTerminate() override { Form_Terminate(); }

 private:
  void ComputeScreenSize();
  void Calibrate();
};

}  // namespace orv
