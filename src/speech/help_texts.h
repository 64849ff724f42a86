// The instructions, the greeting and the first-run question.
#pragma once

#include <string>

namespace orv {

class Mouse;

class HelpTexts {
 public:
  explicit HelpTexts(Mouse& m) : m_(m) {}

  // The greeting, ending with a period and two spaces.
  static std::string Greeting();
  // The title of the About box, which names the version: a screen reader reads it with the
  // box, while the program's own voice says only the greeting.
  static std::string AboutTitle();
  // The instructions as shown in their box.
  static std::string Instructions();
  // The instructions as spoken: the same text with the words the engine says badly
  // respelled.
  static std::string SpokenInstructions();
  // The terms of use that the first start asks the user to agree to.
  static std::string TermsOfUse();

  void mnuHelpInstructions_Click();
  void mnuHelpAbout_Click();
  // The first-start greeting: the disclaimer question (a declined question ends the
  // process) and the instructions.
  void RunFirstRunGreeting();

 private:
  // Switches the poll timer off, drops a waiting click word and stops the position tones;
  // returns whether the timer was on.
  bool Pause();
  // Speaks the instructions, shows them in a plain box and says "thank you" when the box is
  // closed (which cuts off whatever is left of them).
  void SpeakAndShowInstructions();
  Mouse& m_;
};

}  // namespace orv
