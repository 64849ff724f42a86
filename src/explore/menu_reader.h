// The menu item under the pointer.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace orv {

class Mouse;

class MenuReader {
 public:
  explicit MenuReader(Mouse& m) : m_(m) {}

  // True when it spoke a menu item.
  bool ReadMenuItemAtPoint(std::int32_t x, std::int32_t y, Hwnd window);

 private:
  Mouse& m_;
};

}  // namespace orv
