// Start with Windows: the "Orvella" value under the machine-wide Run key.
#pragma once

namespace orv {

class Mouse;

class AutoStart {
 public:
  explicit AutoStart(Mouse& m) : m_(m) {}

  void mnuProgramMakeAutoStart_Click();
  void mnuProgramMakeNotAutoStart_Click();

 private:
  Mouse& m_;
};

}  // namespace orv
