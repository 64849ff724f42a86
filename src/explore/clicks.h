// Mouse clicks anywhere on the screen, announced as words.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

namespace orv {

class Mouse;

class ClickAnnouncer {
 public:
  explicit ClickAnnouncer(Mouse& m) : m_(m) {}

  std::string ClickText;
  bool LeftButtonDown = false;
  std::optional<ButtonEvent> LastButtonEvent;  // none before the first
  std::string PendingClick;
  double ClickTime = 0;
  // Where the pointer was when the right button last went down; taken by the crash report.
  std::optional<Point> RightClickAt;

  void OnButtonEvent(ButtonEvent event);
  void AnnouncePendingClick();
  // A click word waiting to be said is dropped: what is said instead of it covers it.
  void DropWaitingWord() { ClickText.clear(); }

 private:
  Mouse& m_;
};

}  // namespace orv
