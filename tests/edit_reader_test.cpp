// The edit control readers, called as the identification would call them, on simulated
// plain and rich edit controls of another program.
#include "explore/edit_reader.h"

#include "core/program.h"
#include "reader_fixture.h"
#include "scenario/class_words.h"
#include "speech/text_preparation.h"

namespace orv {
namespace {

using sim::Json;
using Strings = std::vector<std::string>;

// Fields 216 pixels wide with a vertical scroll bar: 25 characters of 8 × 16 pixels a line.
//
// Plain:  0 "The quick brown fox jumps "   (wrapped after the space)
//         1 "over the lazy dog"
//         2 "Second line here"
//         3 ""
//         4 "Last"
// Rich:   0 "Dear Sam,"  1 "The meeting is at noon."  2 "Bring the notes"  3 "Regards"
const char* kPlainText = "The quick brown fox jumps over the lazy dog\r\nSecond line here\r\n\r\nLast";
const char* kRichText = "Dear Sam,\r\nThe meeting is at noon.\r\nBring the notes\r\nRegards";

Json Fields(Json plainExtra = Json::object()) {
  Json plain = {{"kind", "edit"}, {"scroll_bar", "vertical"}, {"label", "Notes"}};
  for (auto& [k, v] : plainExtra.items()) plain[k] = v;
  return Json::array(
      {{{"id", "app"},
        {"class", "ThunderRT6FormDC"},
        {"text", "Memo"},
        {"rect", {50, 50, 600, 400}},
        {"pid", 4000},
        {"children",
         {{{"id", "notes"}, {"class", "ThunderRT6TextBox"}, {"text", kPlainText}, {"client_rect", {10, 10, 216, 120}},
           {"control", plain}},
          {{"id", "doc"},
           {"class", "RichEdit20W"},
           {"text", kRichText},
           {"client_rect", {300, 10, 216, 120}},
           {"control", {{"kind", "rich_edit"}, {"scroll_bar", {{"orientation", "vertical"}, {"position", 40}}}}}}}}}});
}

class EditReaderTest : public testing::ReaderFixture {
 protected:
  // The pointer over character `column` of visible row `row`.
  void Plain(std::int32_t column, std::int32_t row) { ReadAt("notes", column * 8 + 3, row * 16 + 5, false); }
  void Rich(std::int32_t column, std::int32_t row) { ReadAt("doc", column * 8 + 3, row * 16 + 5, true); }
  void ReadAt(const std::string& id, std::int32_t cx, std::int32_t cy, bool rich) {
    const Point p = At(id, cx, cy);
    Over(id, p);
    if (rich) {
      m().edits.ReadRichEditLineAtPoint(p.x, p.y, H(id));
    } else {
      m().edits.ReadEditLineAtPoint(p.x, p.y, H(id));
    }
  }
  static std::string P(const std::string& s) { return PrepareSpeechText(s, false); }
};

TEST_F(EditReaderTest, AlongALineTheLineThenEachNewWord) {
  Open(Fields());
  Plain(1, 0);
  EXPECT_EQ(Said(), Strings{P("The quick brown fox jumps ")});
  Plain(4, 0);  // first letter of "quick": the word, with the space before it
  EXPECT_EQ(Said(), Strings{P(" quick")});
  Plain(6, 0);  // within the word
  Plain(9, 0);  // the space after it
  EXPECT_TRUE(Said().empty());
  Plain(10, 0);
  EXPECT_EQ(Said(), Strings{P(" brown")});
  Plain(0, 0);  // the line's first character: its first word
  EXPECT_EQ(Said(), Strings{P("The")});
  Plain(24, 0);
  EXPECT_EQ(Said(), Strings{P(" jumps")});

  // Down to the wrapped rest of the line, then to the next paragraph: each whole.
  Plain(2, 1);
  EXPECT_EQ(Said(), Strings{P("over the lazy dog")});
  Plain(2, 2);
  EXPECT_EQ(Said(), Strings{P("Second line here")});
  EXPECT_EQ(m().edits.LastEditLine, 2);
  EXPECT_EQ(m().edits.EditLineStart, 46);
  EXPECT_EQ(m().edits.EditNextLineStart, 63);
  // The last line: no following line within reach.
  Plain(1, 4);
  EXPECT_EQ(Said(), Strings{P("Last")});

  // The line travelled in a buffer of the program's own, sized by its first word.
  EXPECT_TRUE(Since("bad_pointer").empty());
  EXPECT_TRUE(Since("message_cut").empty());
  EXPECT_TRUE(desk().blocks.empty());
}

TEST_F(EditReaderTest, AnotherWindowOrAnotherKindOfControlMakesTheLineNew) {
  Open(Fields());
  Plain(4, 0);
  Said();
  Plain(10, 0);
  Said();
  // The identification marks a window change with -4 and a control that is no text field
  // with -1; either way the line under the pointer is spoken whole.
  for (int mark : {-4, -1}) {
    m().edits.LastEditLine = mark;
    m().speech.LastSpokenText.clear();
    Plain(10, 0);
    EXPECT_EQ(Said(), Strings{P("The quick brown fox jumps ")});
  }
}

TEST_F(EditReaderTest, WhenTheLineCannotBeReadItIsCutFromTheAccessibleText) {
  Open(Fields({{"line_read_fails", true}}));
  Plain(2, 2);
  EXPECT_EQ(Said(), Strings{P("Second line here")});
  // A wrapped line loses the space it ends with; the last line runs to the end of the text.
  Plain(2, 0);
  EXPECT_EQ(Said(), Strings{P("The quick brown fox jumps")});
  Plain(2, 4);
  EXPECT_EQ(Said(), Strings{P("Last")});
  EXPECT_EQ(m().edits.EditNextLineStart, 70);
}

// The buffer's size word (1028, the letter U+0404 when read as a character) is not part
// of the line: a read that brought nothing back leaves a line the control never wrote.
TEST_F(EditReaderTest, AOneCharacterLineThatCannotBeReadIsNeverTheSizeWord) {
  Open(Fields({{"line_read_fails", true}}));
  W("notes").text = "Dear Sam\r\nX\r\nBye";
  Plain(0, 1);
  EXPECT_EQ(Said(), Strings{P("X")});
  W("notes").accessible = sim::SimAccessible{};  // nothing to fall back on either
  W("notes").text = "X";
  m().speech.LastSpokenText.clear();
  Plain(0, 0);
  EXPECT_EQ(Said(), Strings{P("It is a " + SpokenClassNameFor("ThunderRT6TextBox", false))});
}

TEST_F(EditReaderTest, WithNeitherLineNorAccessibleTextTheClassIsNamed) {
  Open(Fields({{"line_read_fails", true}, {"accessible_text", "name"}}));
  W("notes").accessible = sim::SimAccessible{};  // an object with nothing to say
  Plain(2, 2);
  EXPECT_EQ(Said(), Strings{P("It is a " + SpokenClassNameFor("ThunderRT6TextBox", false))});
}

TEST_F(EditReaderTest, ARichEditCountsEachLineBreakAsOneCharacter) {
  Open(Fields());
  Rich(2, 1);
  EXPECT_EQ(Said(), Strings{P("The meeting is at noon.")});
  EXPECT_EQ(m().edits.LastEditLine, 1);
  Rich(5, 1);
  EXPECT_EQ(Said(), Strings{P(" meeting")});
  Rich(0, 2);
  EXPECT_EQ(Said(), Strings{P("Bring the notes")});
  Rich(3, 3);  // the last line, to the end of the text
  EXPECT_EQ(Said(), Strings{P("Regards")});
  Rich(6, 0);
  EXPECT_EQ(Said(), Strings{P("Dear Sam,")});
  // The point travelled in a block inside the control's process.
  EXPECT_TRUE(Since("bad_pointer").empty());
  EXPECT_TRUE(desk().blocks.empty());
}

TEST_F(EditReaderTest, ARichEditsScrollBarAndBack) {
  Open(Fields());
  Rich(2, 1);
  Said();
  ReadAt("doc", 205, 60, true);  // on the scroll bar
  EXPECT_EQ(Said(), Strings{P("ScrollBar at 40")});
  EXPECT_EQ(m().edits.LastEditLine, -2);
  Rich(5, 1);  // back in the text: the whole line again
  EXPECT_EQ(Said(), Strings{P("The meeting is at noon.")});
}

TEST_F(EditReaderTest, TheFirstClientRowIsLookedUpOneRowLower) {
  // One-pixel lines: row 0 would be the first line, row 1 is the second.
  Open(Fields({{"line_height", 1}, {"wrap", false}}));
  ReadAt("notes", 10, 0, false);
  EXPECT_EQ(Said(), Strings{P("Second line here")});
}

TEST_F(EditReaderTest, TheNextLineIsLookedForFarBelowATallLine) {
  // Lines of 40 pixels (a large font): the next line starts 40 pixels down, which the
  // accessible-text fallback needs to know where this line ends.
  Open(Fields({{"line_height", 40}, {"line_read_fails", true}}));
  ReadAt("notes", 10, 5, false);  // the first line, which wraps into the second
  EXPECT_EQ(Said(), Strings{P("The quick brown fox jumps ")});
  EXPECT_EQ(m().edits.EditNextLineStart, 26);
}

TEST_F(EditReaderTest, ARichEditBeyondTheFirst65535CharactersFindsItsLine) {
  // 3000 lines of 23 characters and a line break: line 2900 starts at character 69600.
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(100000 + i);
    text += "Line " + n + " of the text\r\n";
  }
  Json windows = Fields();
  auto& doc = windows[0]["children"][1];
  doc["text"] = text;
  doc["control"]["first_line"] = 2900;
  Open(windows);
  Rich(2, 0);
  EXPECT_EQ(Said(), Strings{P("Line 102900 of the text")});
  EXPECT_EQ(m().edits.LastEditLine, 2900);
  Rich(7, 0);
  EXPECT_EQ(Said(), Strings{P(" 102900")});
}

// The choice between line and word, given a line, an offset and the state of the last call.
struct WordCase {
  const char* line;
  std::int32_t offset;
  std::int32_t wordStart;
  const char* spoken;  // with the line already heard and another word last
};

class SpeakWordOrLineTest : public testing::ReaderFixture, public ::testing::WithParamInterface<WordCase> {};

TEST_P(SpeakWordOrLineTest, FindsTheWordFromThePositionBeforeThePointer) {
  const auto& c = GetParam();
  Open(Json::array());
  m().dispatcher.mOfficialClassName = "ThunderRT6TextBox";
  m().edits.LastEditLine = 7;
  m().edits.LastWordStart = 99;
  m().edits.SpeakWordOrLine(c.line, 7, c.offset, "ThunderRT6TextBox");
  EXPECT_EQ(m().edits.LastWordStart, c.wordStart);
  EXPECT_EQ(Said(), Strings{PrepareSpeechText(c.spoken, false)});
}

INSTANTIATE_TEST_SUITE_P(
    Words, SpeakWordOrLineTest,
    ::testing::Values(WordCase{"hello big world", 0, 1, "hello"}, WordCase{"hello big world", 3, 1, "hello"},
                      WordCase{"hello big world", 5, 1, "hello"},   // the space after the first word
                      WordCase{"hello big world", 6, 6, " big"},    // the first letter of a word
                      WordCase{"hello big world", 9, 6, " big"},    // the space after it
                      WordCase{"hello big world", 15, 10, " world"},  // past the last letter
                      WordCase{"hello big world", 16, 1, "hello"},  // beyond the end
                      WordCase{"two\r\nlines", 2, 1, "twolines"},   // line ends do not count
                      WordCase{"a  b", 2, 2, "a  b"}));             // a word of blanks: the line

TEST_F(EditReaderTest, ABlankLineFallsBackOnTheAccessibleObject) {
  Open(Json::array());
  struct Case {
    const char* value;
    const char* name;
    const char* role;
    std::string spoken;
  };
  // The name argument itself, not its words.
  const std::string named = P("It is a ThunderRT6TextBox");
  for (const Case& c : {Case{"Typed text", "Label", "editable text", P("Typed text")},
                        Case{" ", "Label", "editable text", P("Label")},
                        Case{"", "", "editable text", P("editable text")},
                        Case{"", " ", "", named}}) {
    m().acc.maccValue = c.value;
    m().acc.maccName = c.name;
    m().acc.maccRole = c.role;
    m().dispatcher.mOfficialClassName = "ThunderRT6TextBox";
    m().speech.LastSpokenText.clear();
    m().edits.SpeakWordOrLine("   ", 3, 0, "ThunderRT6TextBox");
    EXPECT_EQ(Said(), Strings{c.spoken}) << c.value << "|" << c.name;
    EXPECT_EQ(m().edits.LastWordStart, 0);
  }
}

// A field of another program may answer the position messages with any number at all.
// Whatever it answers, the reading stays within its arithmetic, releases its block and says
// no more than one text: here the field's accessible name, since no line can be cut.
TEST_F(EditReaderTest, AFieldAnsweringAbsurdIndexesIsReadSafely) {
  struct Case {
    const char* name;
    const char* cls;
    Json answers;  // the field's answers to the reader's messages, in turn
  };
  // Each script starts with the answer to the text question asked before the accessibility
  // layer is (0 characters: an honest answer).
  for (const Case& c : {Case{"rich_edit_end_of_32_bits_then_minus_2", "RichEdit20W", {0, 2147483647, -2}},
                        Case{"rich_edit_lowest_then_highest", "RichEdit20W", {0, -2147483647 - 1, 2147483647}},
                        Case{"rich_edit_beyond_32_bits", "RichEdit20W", {0, 4294967295LL, -4294967296LL}},
                        Case{"plain_edit_end_of_32_bits_then_minus_2", "ThunderRT6TextBox", {0, 2147483647, -2}},
                        Case{"plain_edit_lowest_then_highest", "ThunderRT6TextBox", {0, -2147483647 - 1, 2147483647}}}) {
    SCOPED_TRACE(c.name);
    Open(Json::array({{{"id", "doc"}, {"class", c.cls}, {"text", "Notes"}, {"rect", {50, 50, 216, 120}},
                       {"pid", 4000}, {"control", {{"kind", "scripted"}, {"answers", c.answers}}}}}));
    const bool rich = std::string(c.cls) == "RichEdit20W";
    ReadAt("doc", 20, 20, rich);
    const auto said = Said();
    EXPECT_LE(said.size(), 1u);
    if (rich) {
      EXPECT_EQ(said, Strings{P("Notes")});
    }
    EXPECT_TRUE(desk().blocks.empty());
  }
}

}  // namespace
}  // namespace orv
