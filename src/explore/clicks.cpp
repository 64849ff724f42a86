#include "explore/clicks.h"

#include <cmath>

#include "core/mouse.h"
#include "explore/dispatcher.h"
#include "speech/speech_engine.h"

namespace orv {

namespace {
constexpr double kClickWaitSeconds = 0.2;
}  // namespace

void ClickAnnouncer::OnButtonEvent(ButtonEvent event) {
  // An event the same as the one before it changes nothing.
  if (LastButtonEvent == event) return;
  LastButtonEvent = event;
  switch (event.button) {
    case MouseButton::Left:
      if (event.action == ButtonAction::Down) {
        LeftButtonDown = true;
        ClickText = "Click";
      } else if (event.action == ButtonAction::Up) {
        LeftButtonDown = false;
      } else {
        ClickText = "DoubleClick";
      }
      break;
    case MouseButton::Right:
      if (event.action == ButtonAction::Down) {
        ClickText = "Right Click";
        RightClickAt = m_.os.input.PointerPosition();
      }
      if (event.action == ButtonAction::Double) ClickText = "Right DoubleClick";
      break;
    case MouseButton::Middle:
      if (event.action == ButtonAction::Down) ClickText = "Middle Click";
      if (event.action == ButtonAction::Double) ClickText = "Middle DoubleClick";
      break;
  }
}

void ClickAnnouncer::AnnouncePendingClick() {
  if (ClickText.empty()) {
    // A word dropped by other speech ends its wait; the next click waits afresh.
    PendingClick.clear();
    return;
  }
  if (PendingClick.empty()) {
    ClickTime = m_.os.toolkit.SecondsSinceMidnight();
    PendingClick = ClickText;
    return;
  }
  // Across midnight the difference is large and the word is said at once.
  if (std::abs(m_.os.toolkit.SecondsSinceMidnight() - ClickTime) <= kClickWaitSeconds) return;
  // The word is taken and the wait ended before speaking: a tick that runs while the word
  // is said (the speech wait lets messages through) finds nothing left to announce.
  const std::string word = ClickText;
  PendingClick.clear();
  ClickText.clear();
  if (word == "DoubleClick") {
    m_.speech.SpeakAndWait(word);
  } else {
    m_.speech.SpeakNow(word);
  }
  // A left click at rest may have changed what lies under the pointer (a check box toggled).
  if (!m_.PointerActive && (word == "Click" || word == "DoubleClick")) m_.dispatcher.AfterClickAtRest();
}

}  // namespace orv
