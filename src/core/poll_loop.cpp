// The poll loop: every 30 ms a tick samples the keys and the pointer.
#include "core/mouse.h"
#include "explore/accessibility_reader.h"
#include "explore/clicks.h"
#include "explore/desktop_icons.h"
#include "explore/dispatcher.h"
#include "safety/crash_report.h"
#include "speech/speech_engine.h"
#include "speech/text_preparation.h"
#include "text/text.h"
#include "tones/event_sounds.h"
#include "tones/midi_output.h"
#include "tones/position_melody.h"

namespace orv {

namespace {
// The tick at which an event sound has surely been stopped.
constexpr std::int32_t kEventSoundEndTick = 3;
}  // namespace

void Mouse::Timer1_Timer() {
  // A click word is said first, so that it follows the click as closely as a tick allows.
  clicks.AnnouncePendingClick();
  dispatcher.TickStateCheck();
  // In the crash-report mode a right click makes the report for the object it was made
  // over, at once: the pointer may rest there (no identification would come) or move on.
  if (crashReport.CrashReportMode && clicks.RightClickAt && text::ToLower(clicks.ClickText) == "right click") {
    PointerPos = *clicks.RightClickAt;
    clicks.RightClickAt.reset();
    dispatcher.IdentifyObjectUnderPointer();
    if (!crashReport.CrashReportMode) return;  // made: this tick has spoken
  }
  // The keys are sampled once a tick; a press that came and went between two ticks still
  // counts as down.
  PrevCtrlDown = CtrlDown;
  if (auto ctrl = KeyDown(Key::Control)) CtrlDown = *ctrl;
  if (auto shift = KeyDown(Key::Shift)) ShiftDown = *shift;
  // Shift as the tick before found it (speaking reads it too, in between).
  const bool PrevShiftDown = TickShiftDown;
  TickShiftDown = ShiftDown;
  if (!CtrlDown) CtrlPressedAlone = false;
  // Ctrl and Shift together name the top window, whichever went down first: Ctrl pressed
  // while Shift is held, or Shift pressed while Ctrl, pressed alone, is still held. Ctrl just
  // pressed alone: what lies under the pointer is described, with the timer off so no tick
  // speaks over the answer.
  const bool shiftAfterCtrl = CtrlDown && CtrlPressedAlone && ShiftDown && !PrevShiftDown;
  if (shiftAfterCtrl || (CtrlDown && !PrevCtrlDown)) {
    CtrlPressedAlone = !ShiftDown;
    if (ShiftDown) {
      if (dispatcher.OverDesktopIcons) {
        dispatcher.TopWindowCaption = "DeskTop";
      } else if (dispatcher.TopWindowCaption.empty()) {
        // Over an ordinary program's window: its title.
        dispatcher.TopWindowCaption = dispatcher.TopLevelCaption();
      }
      AnnouncingTopWindow = true;
      speech.SpeakIfNew(std::string("The"), TextOrigin::Program);
      speech.SpeakAndWait("Top Window is " + dispatcher.TopWindowCaption);
      AnnouncingTopWindow = false;
    } else if (PointerActive) {
      SetTimer1(false);
      const auto& className = dispatcher.mOfficialClassName;
      const std::string states = StateWords(acc.Properties().states);
      if (dispatcher.Object().ctrlSaysClass) {
        speech.SpeakAndWait("It is a " + prep.GetSpokenClassName());
      } else if (!text::IsBlank(acc.maccRole)) {
        // The role, and the states that go with it ("It is a check box, checked. ").
        speech.SpeakAndWait("It is a " + acc.maccRole + (states.empty() ? "" : ", " + states) + ". ");
        if (!text::Contains(text::ToLower(acc.maccDescription), "menu")) speech.SpeakAndWait(acc.maccDescription);
      } else if (!text::IsBlank(className)) {
        speech.SpeakAndWait("It is a " + prep.GetSpokenClassName());
      }
      SetTimer1(true);
      return;
    }
  }
  // An event sound is a short strike: it ends at the third tick after it started.
  // Counted no further than needed, so that it never overflows however long the program runs.
  if (EventSoundTicks < kEventSoundEndTick) EventSoundTicks += 1;
  if (EventSoundTicks > 2) events.StopEventSound();
  // The pointer last, so that the tones and the identification see this tick's keys.
  PollPointer();
  // Asking again 33 times a second would only keep the processor awake.
  if (NothingToDoUntilInput()) os.toolkit.PauseTimerUntilInput();
}

bool Mouse::NothingToDoUntilInput() {
  // With the MIDI device closed the rest never completes: PointerActive stays True, so the
  // Ctrl shortcut keeps working and the poll keeps running.
  return StillTicks > 10 && !TonesStopPending && !PointerActive && EventSoundTicks > 2 &&
         clicks.ClickText.empty() && clicks.PendingClick.empty() && !dispatcher.StateCheckPending() &&
         Timer1Enabled();
}

void Mouse::PollPointer() {
  if (auto p = os.input.PointerPosition()) PointerPos = *p;
  bool leftButton = false;
  if (auto held = KeyDown(Key::LeftButton)) leftButton = *held;
  if (!leftButton) {
    if (PointerPos.x == LastPointerX && PointerPos.y == LastPointerY) {
      StillTicks += 1;
      if (StillTicks > 10) {
        StillTicks = 11;
        os.reading.TidyAtRest();
        if (TonesStopPending && midi.MidiOpen) {
          midi.StopChannelNote(kHorizontalChannel);
          midi.StopChannelNote(kVerticalChannel);
          PumpMessages();
          PointerActive = false;
          TonesStopPending = false;
        }
        return;
      }
    } else {
      StillTicks = 0;
    }
  }
  // Moving, settling, or dragging with the left button held.
  PointerActive = true;
  LastPointerX = PointerPos.x;
  LastPointerY = PointerPos.y;
  if (ScreenWidthPx == 0 || ScreenHeightPx == 0) {
    const double width = ScreenWidthPx;
    const double height = ScreenHeightPx;
    ComputeScreenSize();
    if (width != 0) ScreenWidthPx = width;
    if (height != 0) ScreenHeightPx = height;
  }
  melody.SoundPositionTones();
  TonesStopPending = true;
  dispatcher.IdentifyObjectUnderPointer();
  if (!icons.IconReaderActed) dispatcher.WasOverDesktopIcons = false;
}

}  // namespace orv
