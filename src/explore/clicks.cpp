#include "explore/clicks.h"

#include <cmath>

#include "core/mouse.h"
#include "platform/win_constants.h"

namespace orv {

namespace {
constexpr double kClickWaitSeconds = 0.2;
}  // namespace

void ClickAnnouncer::OnHookMouseMessage(std::uint32_t message) {
  if (message == LastHookMessage) return;
  LastHookMessage = message;
  switch (message) {
    case win::WM_LBUTTONDOWN:
      LeftButtonDown = true;
      ClickText = "Click";
      break;
    case win::WM_LBUTTONUP:
      LeftButtonDown = false;
      break;
    case win::WM_LBUTTONDBLCLK:
      ClickText = "DoubleClick";
      break;
    case win::WM_RBUTTONDOWN:
      ClickText = "Right Click";
      break;
    case win::WM_RBUTTONDBLCLK:
      ClickText = "Right DoubleClick";
      break;
    case win::WM_MBUTTONDOWN:
      ClickText = "Middle Click";
      break;
    case win::WM_MBUTTONDBLCLK:
      ClickText = "Middle DoubleClick";
      break;
    default:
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
}

}  // namespace orv
