#include "speech/text_preparation.h"

#include "core/mouse.h"
#include "explore/dispatcher.h"
#include "platform/reading.h"
#include "text/text.h"

namespace orv {

std::string ClockReading(const std::string& caption) {
  std::string t = text::Remove(caption, ", client area");
  t = text::Remove(t, " ");
  t = text::Replace(text::ToUpper(t), "PM", " PM");
  t = text::Replace(t, "AM", " AM");
  t = text::ReplaceEach(t, {{":00", " oclock"},       {":0", " oh "},          {":20", " twenty "},
                     {":30", " thirty "},      {":40", " fourty "},     {":50", " fifty "},
                     {":2", " twenty- "},      {":3", " thirty- "},     {":4", " fourty- "},
                     {":5", " fifty- "},       {":0", " oh "},          {":10", " ten "},
                     {":11", " eleven "},      {":12", " twelve "},     {":13", " thirteen "},
                     {":14", " four teen "},   {":15", " fifteen "},    {":16", " six teen "},
                     {":17", " seven teen "},  {":18", " eight teen "}, {":19", " nine teen "}});
  return "System Clock, " + t;
}

std::string PrepareSpeechText(const std::string& input, bool spelling) {
  if (input.empty()) return "";
  std::string result;
  std::optional<char32_t> previous;
  int repeats = 0;
  bool previousWasSpace = false;
  for (char32_t c : text::ToCodePoints(input)) {
    std::string piece = text::FromCodePoint(c);
    if (!text::IsLetter(c) && c >= U'0' && c <= U'9') piece = " " + piece + " ";
    if (previous && piece == text::FromCodePoint(*previous)) {
      ++repeats;
    } else {
      repeats = 0;
    }
    const bool capital = piece != text::ToLower(piece);
    if (capital && spelling) piece = "Capitl " + piece;
    if (repeats <= 3) {
      if (spelling || (capital && !previousWasSpace)) result += " ";
      result += piece;
    }
    previousWasSpace = piece == " ";
    previous = c;
  }
  result = text::Replace(result, ".", " dot ");
  return FixPronunciation(result);
}

std::string FixPronunciation(const std::string& input) {
  std::string t = text::Trim(input);
  if (text::ToLower(t) == "the") t = "dthoghh";
  return text::ReplaceEach(t, {{" A ", " eigh "},
                        {" a ", " eigh "},
                        {"^", " carat "},
                        {" to ", " too "},
                        {" this ", " thihs "},
                        {" email", " eemail"}});
}

bool TextPreparation::SpellingMode() {
  auto shift = m_.KeyDown(Key::Shift);
  return shift.value_or(false) && !m_.AnnouncingTopWindow;
}

std::string TextPreparation::PrepareSpeechText(const std::string& text) {
  return orv::PrepareSpeechText(text, SpellingMode());
}

std::string TextPreparation::GetSpokenClassName() {
  const bool spelling = SpellingMode();
  SpokenClassName = m_.os.reading.ClassInWords(
      m_.dispatcher.mOfficialClassName, [spelling](const std::string& t) { return orv::PrepareSpeechText(t, spelling); });
  return SpokenClassName;
}

}  // namespace orv
