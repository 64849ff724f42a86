// Rewriting screen text before it is spoken, and class names in words.
#pragma once

#include <string>

namespace orv {

class Mouse;

// The task-bar clock's caption as a spoken time ("System Clock, 3 fourty- 5 PM").
std::string ClockReading(const std::string& caption);
// Word splitting, digit spacing, repeat limit, spelling and dot reading, then
// FixPronunciation. `spelling` is the spelling mode (Shift held, not announcing the top
// window).
std::string PrepareSpeechText(const std::string& text, bool spelling);
std::string FixPronunciation(const std::string& text);
// A window class name in words.
std::string SpokenClassNameFor(const std::string& className, bool spelling);

class TextPreparation {
 public:
  explicit TextPreparation(Mouse& m) : m_(m) {}

  std::string SpeechPrefix;
  std::string SpokenClassName;

  // mOfficialClassName in words; stores and returns SpokenClassName.
  std::string GetSpokenClassName();
  // PrepareSpeechText with the spelling mode read now (Shift key, AnnouncingTopWindow).
  std::string PrepareSpeechText(const std::string& text);
  bool SpellingMode();

 private:
  Mouse& m_;
};

}  // namespace orv
