// Rewriting screen text before it is spoken, and the object's class in words.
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

class TextPreparation {
 public:
  explicit TextPreparation(Mouse& m) : m_(m) {}

  // Words that ride on the next text spoken ("Desktop, ", "Tasck-Bar-"); the speech engine
  // takes them with that text.
  std::string SpeechPrefix;
  void PrefixNextText(std::string words) { SpeechPrefix = std::move(words); }
  void DropPrefix() { SpeechPrefix.clear(); }
  // The words taken back before any text took them; none are left waiting.
  std::string TakePrefix() {
    std::string words = std::move(SpeechPrefix);
    SpeechPrefix.clear();
    return words;
  }
  std::string SpokenClassName;

  // The class of the object under the pointer in words, as its platform words it; stores and
  // returns SpokenClassName.
  std::string GetSpokenClassName();
  // PrepareSpeechText with the spelling mode read now (Shift key, AnnouncingTopWindow).
  std::string PrepareSpeechText(const std::string& text);
  bool SpellingMode();

 private:
  Mouse& m_;
};

}  // namespace orv
