// Rewriting screen text for the speech engine, and class names in words.
#include "scenario/class_words.h"
#include "speech/text_preparation.h"

#include <gtest/gtest.h>

#include "scenario/runner.h"
#include "platform/windows/win_constants.h"
#include "text/text.h"

namespace orv {
namespace {

struct Case {
  const char* in;
  const char* out;
};

TEST(PrepareSpeechText, SplitsWordsSpacesDigitsLimitsRepeatsAndReadsDots) {
  const Case cases[] = {
      {"HelloWorld", "Hello World"},
      {"OK", "O K"},
      {"Window32", "Window 3  2"},
      {"notes.txt", "notes dot txt"},
      {"-------", "----"},
      {"aaaaa", "aaaa"},
      {"11111", "1  1  1  1  1"},  // digits never count as repeats
      {"a B", "a B"},              // a capital after a space gets no second space
      {"The", "dthoghh"},
      {"tHE", "t H E"},  // split first: only a lone word "the" is respelled
      {"the", "dthoghh"},
      {"The cat", "The cat"},
      {"Send a note to this address", "Send eigh note too thihs address"},
      {"a note", "a note"},  // a word at the very start is not matched
      {"x^y", "x carat y"},
      {"my email", "my eemail"},
      {"   ", ""},
      {"", ""},
      {"Grüße Zoë", "Grüße Zoë"},
      {"ÄrgerÜber", "Ärger Über"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrepareSpeechText(c.in, false), c.out) << c.in;
}

TEST(PrepareSpeechText, SpellingSeparatesEveryCharacterAndAnnouncesCapitals) {
  const Case cases[] = {
      {"Hi", "Capitl H i"},
      {"cat", "c eigh t"},  // the letter a stands between spaces
      {"A1", "Capitl eigh  1"},  // a spelled capital A is read as the letter too
      {"a.b", "a  dot  b"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrepareSpeechText(c.in, true), c.out) << c.in;
}

TEST(FixPronunciation, TrimsThenRespells) {
  EXPECT_EQ(FixPronunciation("  the  "), "dthoghh");
  EXPECT_EQ(FixPronunciation(" A tiny A "), "A tiny A");  // the trim comes first
  EXPECT_EQ(FixPronunciation("x A y a z"), "x eigh y eigh z");
  EXPECT_EQ(FixPronunciation("go to this to"), "go too thihs to");
}

TEST(ClassWords, RealWindowClassesComeOutAsWords) {
  const Case cases[] = {
      {"Shell_TrayWnd", "Tasck-Bar"},
      {"TrayNotifyWnd", "Siss-Tray"},
      {"ReBarWindow32", "Ree-Bar"},
      {"ToolbarWindow32", "Tool-Bar"},
      {"TrayClockWClass", "tray clock w class"},
      {"ComboLBox", "open combo box"},
      {"ComboBox", "combo box"},
      {"RichEdit20W", "rich edit 2  0  w"},
      {"SysListView32", " list view 3  2"},
      {"SysTreeView32", " tree view 3  2"},
      {"ThunderRT6FormDC", " r t 6  form d c"},
      {"ThunderRT6CommandButton", " r t 6  command button"},
      {"MsoCommandBar", " M S O  command bar"},
      {"Afx:400000:8", " A F X : 4  0  0  0  0  0 : 8"},
      {"VbaWindow", " V B A-    window"},
      {"VBFloatingPalette", "v b floating palette"},
      {"vbx", " V B x"},
      {"iexplore", "internet explorer"},
      {"msctls_statusbar32", "msctls_status bar 3  2"},
      {"Edit", "edit"},
      {"#32770", "# 3  2  7  7  0"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SpokenClassNameFor(c.in, false), c.out) << c.in;
}

TEST(ClassWords, SpellingModeSpellsTheClassName) {
  EXPECT_EQ(SpokenClassNameFor("Edit", true), "capitl e d i t");
  EXPECT_EQ(SpokenClassNameFor("TrayClockWClass", true).find("tray clock"), std::string::npos);
}

TEST(ClockReading, EveryMinuteFamily) {
  const Case cases[] = {
      {"12:00 AM", "System Clock, 12 oclock AM"},
      {"9:07 PM", "System Clock, 9 oh 7 PM"},
      {"4:15 PM", "System Clock, 4 fifteen  PM"},
      {"3:45 PM", "System Clock, 3 fourty- 5 PM"},
      {"10:10 AM", "System Clock, 10 ten  AM"},
      {"1:11 PM", "System Clock, 1 eleven  PM"},
      {"1:12 PM", "System Clock, 1 twelve  PM"},
      {"1:13 PM", "System Clock, 1 thirteen  PM"},
      {"1:14 PM", "System Clock, 1 four teen  PM"},
      {"1:16 PM", "System Clock, 1 six teen  PM"},
      {"1:17 PM", "System Clock, 1 seven teen  PM"},
      {"1:18 PM", "System Clock, 1 eight teen  PM"},
      {"1:19 PM", "System Clock, 1 nine teen  PM"},
      {"2:20 PM", "System Clock, 2 twenty  PM"},
      {"2:30 PM", "System Clock, 2 thirty  PM"},
      {"2:40 PM", "System Clock, 2 fourty  PM"},
      {"2:50 PM", "System Clock, 2 fifty  PM"},
      {"2:21 PM", "System Clock, 2 twenty- 1 PM"},
      {"2:38 PM", "System Clock, 2 thirty- 8 PM"},
      {"2:59 PM", "System Clock, 2 fifty- 9 PM"},
      {"3:45 pm", "System Clock, 3 fourty- 5 PM"},
      {"14:05", "System Clock, 14 oh 5"},
      {"3:45 PM, client area", "System Clock, 3 fourty- 5 PM"},
      // Captions with seconds come out oddly: every colon starts a "minute" pattern.
      {"3:45:00 PM", "System Clock, 3 fourty- 5 oclock PM"},
      {"10:05:30 AM", "System Clock, 10 oh 5 thirty  AM"},
      // Dotted a.m./p.m. is not recognised and runs into the minutes.
      {"3:45 p.m.", "System Clock, 3 fourty- 5P.M."},
  };
  for (const auto& c : cases) EXPECT_EQ(ClockReading(c.in), c.out) << c.in;
}

// Through SpeakIfNew: the class under the pointer decides the clock reading, and Shift
// spells the class name so that the clock reading no longer applies.
TEST(ClockReading, OnlyOverTheTaskBarClock) {
  struct Over {
    const char* className;
    bool shift;
    const char* spoken;
  };
  const Over cases[] = {
      {"TrayClockWClass", false, "System Clock,  3  fourty-  5  P M"},
      {"Static", false, "3 : 4  5  P M"},
      {"TrayClockWClass", true, "3  :  4   5    Capitl P Capitl M"},
  };
  for (const auto& c : cases) {
    sim::SimSession s;
    auto& m = s.mouse();
    if (c.shift) s.desk().KeyDown(0, win::VK_SHIFT);
    m.speech.Sapi5 = s.desk().platform().engines.CreateSapi5Voice();
    m.speech.SapiVersion = 5;
    m.dispatcher.mOfficialClassName = c.className;
    std::string text = "3:45 PM";
    m.speech.SpeakIfNew(text);
    const auto spoken = s.Spoken();
    ASSERT_EQ(spoken.size(), 1u) << c.className;
    EXPECT_EQ(spoken[0], text::Trim(c.spoken)) << c.className << " shift " << c.shift;
    EXPECT_EQ(text, spoken[0]);  // the caller's variable holds what was spoken
  }
}

}  // namespace
}  // namespace orv
