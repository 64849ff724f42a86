// Mouse: the control panel object, the program's one object from start-up to exit.
//
// It owns one component per area; each component owns the fields that its own behaviour
// writes and reaches the others through the Mouse it belongs to. Field and operation names
// follow the behaviour they implement (StillTicks, SpeakIfNew, mOfficialClassName).
#pragma once

#include <cstdint>
#include <string>

#include "explore/accessibility_reader.h"
#include "explore/clicks.h"
#include "explore/control_descriptions.h"
#include "explore/desktop_icons.h"
#include "explore/dispatcher.h"
#include "explore/edit_reader.h"
#include "explore/list_box_reader.h"
#include "explore/menu_reader.h"
#include "explore/window_text.h"
#include "platform/platform.h"
#include "safety/bad_classes.h"
#include "safety/crash_report.h"
#include "safety/run_status.h"
#include "settings/autostart.h"
#include "settings/registry_layer.h"
#include "settings/settings_file.h"
#include "speech/help_texts.h"
#include "speech/speech_engine.h"
#include "speech/spoken_prompts.h"
#include "speech/text_preparation.h"
#include "speech/voice_commands.h"
#include "tones/event_sounds.h"
#include "tones/midi_output.h"
#include "tones/position_melody.h"
#include "tones/tone_commands.h"

namespace orv {

class Mouse : public AppEvents {
 public:
  explicit Mouse(Platform& os);
  Mouse(const Mouse&) = delete;
  Mouse& operator=(const Mouse&) = delete;

  Platform& os;

  // Tone engine.
  MidiOutput midi;
  PositionMelody melody;
  EventSounds events;
  ToneCommands toneCommands;
  // Speech.
  SpeechEngine speech;
  TextPreparation prep;
  SpokenPrompts prompts;
  VoiceCommands voiceCommands;
  HelpTexts help;
  // Settings and system integration.
  SettingsFile settings;
  RegistryLayer registry;
  AutoStart autoStart;
  // Screen exploration.
  Dispatcher dispatcher;
  AccessibilityReader acc;
  WindowTextReader windowText;
  MenuReader menus;
  ControlDescriptions controls;
  ListBoxReader listBoxes;
  DesktopIconReader icons;
  EditReader edits;
  ClickAnnouncer clicks;
  // Crash safety.
  RunStatusCheck runStatus;
  BadClasses badClasses;
  CrashReport crashReport;

  // --- start-up and shutdown ---
  std::int32_t LoopsPerSecond = 0;
  bool Sapi5Available = false;
  bool Sapi4Available = false;
  double ScreenWidthPx = 0;
  double ScreenHeightPx = 0;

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
  bool AnnouncingTopWindow = false;
  std::int32_t EventSoundTicks = 0;

  void Timer1_Timer();
  void PollPointer();

  // Timer1 helpers.
  void SetTimer1(bool enabled) { os.toolkit.SetTimerEnabled(enabled); }
  bool Timer1Enabled() { return os.toolkit.TimerEnabled(); }
  // Asynchronous key state, non-zero counting as down; nullopt when the query failed.
  std::optional<bool> KeyDown(int virtualKey);
  void PumpMessages() { os.toolkit.PumpMessages(); }
  // The program folder followed by "\" and a file name.
  std::string ProgramFile(const std::string& name);

  // Runs the command bound to a control name (menu item or button); false when unknown.
  bool RunCommand(const std::string& control);

  // AppEvents.
  void OnTimer() override { Timer1_Timer(); }
  void OnHookMouseMessage(std::uint32_t message) override { clicks.OnHookMouseMessage(message); }
  void OnCommand(const std::string& control) override { RunCommand(control); }
  void OnTerminate() override { Form_Terminate(); }

 private:
  void ComputeScreenSize();
  void Calibrate();
};

}  // namespace orv
