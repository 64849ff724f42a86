// The poll loop: every 30 ms a tick samples the keys and the pointer.
#include "core/mouse.h"
#include "platform/win_constants.h"
#include "text/text.h"

namespace orv {

void Mouse::Timer1_Timer() {
  // 1. A click word waiting to be said.
  clicks.AnnouncePendingClick();
  // 2. Keys.
  PrevCtrlDown = CtrlDown;
  if (auto ctrl = KeyDown(win::VK_CONTROL)) CtrlDown = *ctrl;
  if (auto shift = KeyDown(win::VK_SHIFT)) ShiftDown = *shift;
  // 3. Ctrl has just been pressed.
  if (CtrlDown && !PrevCtrlDown) {
    if (ShiftDown) {
      if (dispatcher.OverDesktopIcons) dispatcher.TopWindowCaption = "DeskTop";
      AnnouncingTopWindow = true;
      speech.SpeakIfNew(std::string("The"));
      speech.SpeakAndWait("Top Window is " + dispatcher.TopWindowCaption);
      AnnouncingTopWindow = false;
    } else if (PointerActive) {
      SetTimer1(false);
      const auto& className = dispatcher.mOfficialClassName;
      if (text::Contains(text::ToLower(className), "combo")) {
        speech.SpeakAndWait("It is a " + prep.GetSpokenClassName());
      } else if (!text::IsBlank(acc.maccRole)) {
        speech.SpeakAndWait("It is a " + acc.maccRole + ". ");
        if (!text::Contains(text::ToLower(acc.maccDescription), "menu")) speech.SpeakAndWait(acc.maccDescription);
      } else if (!text::IsBlank(className)) {
        speech.SpeakAndWait("It is a " + prep.GetSpokenClassName());
      }
      SetTimer1(true);
      return;
    }
  }
  // 4. An event sound ends at the third tick after it started.
  EventSoundTicks += 1;
  if (EventSoundTicks > 2) events.StopEventSound();
  // 5.
  PollPointer();
}

void Mouse::PollPointer() {
  if (auto p = os.windows.GetCursorPos()) PointerPos = *p;
  std::int16_t leftButton = 0;
  if (auto state = os.windows.GetAsyncKeyState(win::VK_LBUTTON)) leftButton = *state;
  if (leftButton == 0) {
    if (PointerPos.x == LastPointerX && PointerPos.y == LastPointerY) {
      StillTicks += 1;
      if (StillTicks > 10) {
        StillTicks = 11;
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
