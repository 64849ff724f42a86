// Descriptions of controls without a reader of their own, and of buttons.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/platform.h"

namespace orv {

class Mouse;

class ControlDescriptions {
 public:
  explicit ControlDescriptions(Mouse& m) : m_(m) {}

  static constexpr std::int32_t kNoThumbPosition = -65535;
  std::int32_t LastThumbPos = 0;
  // A thumb known by its value (no parts shown): where it stood at the last reading with the
  // left button held, and in which window.
  std::optional<double> LastThumbValue;
  Hwnd LastThumbValueWindow = 0;

  bool DescribeControl(Hwnd window);
  bool DescribeButton(std::int32_t x, std::int32_t y, Hwnd window);

 private:
  Mouse& m_;
};

}  // namespace orv
