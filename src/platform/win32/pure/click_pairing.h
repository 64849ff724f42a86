// Double clicks for the low-level mouse hook.
//
// A low-level hook sees every press and release, but never the double-click messages that
// the system makes for a window: two presses of one button arrive as two button-down
// messages. ClickPairer turns the second of two presses of the same button into that
// button's double-click message when it comes within the system's double-click time and
// inside the double-click rectangle (centred on the first press), as the system would.
#pragma once

#include <cstdint>

namespace orv::win32 {

struct DoubleClickLimits {
  std::uint32_t timeMs = 500;  // GetDoubleClickTime
  std::int32_t width = 4;      // SM_CXDOUBLECLK
  std::int32_t height = 4;     // SM_CYDOUBLECLK
};

class ClickPairer {
 public:
  // The message to hand on for a button message seen at screen point (x, y) at the hook's
  // time stamp (milliseconds, wrapping). Up messages and messages of other kinds pass
  // unchanged. A press that completes a double click is reported as the button's
  // double-click message, and the press after it starts a new pair.
  std::uint32_t Report(std::uint32_t message, std::int32_t x, std::int32_t y, std::uint32_t timeMs,
                       const DoubleClickLimits& limits);

  // Whether the message is one the hook hands on (presses and releases of the left, right
  // and middle buttons).
  static bool IsButtonMessage(std::uint32_t message);

 private:
  std::uint32_t firstDown_ = 0;  // press waiting for its partner; 0 = none
  std::int32_t firstX_ = 0;
  std::int32_t firstY_ = 0;
  std::uint32_t firstTime_ = 0;
};

}  // namespace orv::win32
