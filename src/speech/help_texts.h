// The instructions, the greeting and the first-run question.
#pragma once

#include <string>

namespace orv {

class Mouse;

class HelpTexts {
 public:
  explicit HelpTexts(Mouse& m) : m_(m) {}

  void mnuHelpInstructions_Click();
  void mnuHelpAbout_Click();
  // The first-start greeting: the disclaimer question (a declined question ends the
  // process) and the instructions.
  void RunFirstRunGreeting();

 private:
  Mouse& m_;
};

}  // namespace orv
