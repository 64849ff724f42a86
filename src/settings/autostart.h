// Start with Windows: the commands that make the program start, or no longer start, when a
// user logs on. The start for every user comes first; an account without administrator
// rights cannot make it, and then gets a start of its own, for when that account logs on.
// Each command says truthfully what was done.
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
