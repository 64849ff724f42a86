// The text of any window, whichever process owns it.
#pragma once

#include <string>

#include "platform/platform.h"

namespace orv {

class Mouse;

class WindowTextReader {
 public:
  explicit WindowTextReader(Mouse& m) : m_(m) {}

  std::string ReadWindowText(Hwnd window);

 private:
  Mouse& m_;
};

}  // namespace orv
