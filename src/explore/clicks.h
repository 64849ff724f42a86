// Mouse clicks anywhere on the screen, announced as words.
#pragma once

#include <cstdint>
#include <string>

namespace orv {

class Mouse;

class ClickAnnouncer {
 public:
  explicit ClickAnnouncer(Mouse& m) : m_(m) {}

  std::string ClickText;
  bool LeftButtonDown = false;
  std::uint32_t LastHookMessage = 0;
  std::string PendingClick;
  double ClickTime = 0;

  void OnHookMouseMessage(std::uint32_t message);
  void AnnouncePendingClick();

 private:
  Mouse& m_;
};

}  // namespace orv
