// The pointer and the keys, as the program asks for them once a tick.
// Internal to the Linux backend (linux_platform.cpp puts the parts together).
#pragma once

#include "platform/linux/backend_shared.h"

namespace orv::lin::backend {

// --- the pointer and the keys ------------------------------------------------------------

class LinuxInput final : public Input {
 public:
  explicit LinuxInput(Shared& s) : s_(s) {}
  std::optional<Point> PointerPosition() override {
    auto p = s_.input->Pointer();
    if (!p) return std::nullopt;
    return Point{p->x, p->y};
  }
  // Within one tick every question about a key gets the answer its first one got. A tick
  // asks for Ctrl once to see whether it was just pressed, and again while it finds out what
  // lies under the pointer, which here waits for the accessibility helper for up to 40 ms:
  // a press that came during that wait would be seen there first, and the next tick would
  // find Ctrl already down and never announce it. The press is then seen at the next tick.
  std::optional<orv::KeyState> QueryKey(Key key) override {
    const int k = static_cast<int>(key);
    const auto now = std::chrono::steady_clock::now();
    Asked& asked = asked_[k];
    if (asked.state && asked.tick == s_.tick && now - asked.when < kSameTick) return asked.state;
    std::optional<lin::KeyState> state;
    switch (key) {
      case Key::Control: state = s_.input->Key(ModifierKey::Control); break;
      case Key::Shift: state = s_.input->Key(ModifierKey::Shift); break;
      case Key::LeftButton: state = s_.input->LeftButton(); break;
    }
    if (!state) return std::nullopt;
    // Troubleshooting: when Ctrl or Shift changed, and a press that came between two questions.
    if (key != Key::LeftButton && (state->down != lastDown_[k] || (state->pressedSinceLastAsked && !state->down))) {
      s_.log.Record({{"ev", "key"}, {"key", key == Key::Control ? "ctrl" : "shift"}, {"down", state->down},
                     {"pressed", state->pressedSinceLastAsked}});
    }
    lastDown_[k] = state->down;
    asked = Asked{s_.tick, now, orv::KeyState{state->down, state->pressedSinceLastAsked}};
    return asked.state;
  }

 private:
  static constexpr std::chrono::milliseconds kSameTick{100};
  struct Asked {
    std::uint64_t tick = 0;
    std::chrono::steady_clock::time_point when;
    std::optional<orv::KeyState> state;
  };
  Shared& s_;
  bool lastDown_[3] = {false, false, false};
  Asked asked_[3];
};

}  // namespace orv::lin::backend
