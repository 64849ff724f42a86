// Journeys over list boxes, the desktop, list views, text fields and scroll bars: the
// program runs on the simulated desktop and the tests listen to what it says and plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "heard.h"
#include "scenario/run_description.h"
#include "scenario/runner.h"
#include "speech/text_preparation.h"

namespace orv {
namespace {

using sim::Json;
using Strings = std::vector<std::string>;

std::string P(const std::string& s) { return PrepareSpeechText(s, false); }

// One desktop for every journey (screen coordinates):
//   the desktop icons     Recycle Bin (icon 32..64 × 4..36, label 4..92 × 40..56),
//                         Notes\n (icon 128..160), Photos (icon 224..256)
//   "Documents" folder    its file list from (600, 40), 18-pixel rows, labels from x 620
//   "Memo" (20, 250)      notes  plain text field at (30, 260), 25 columns of 8 × 16, a
//                                vertical scroll bar at x 230..246 (thumb at y 276..292)
//                         doc    rich text field at (260, 260), scroll bar at x 460..476
//                         fruit  list box at (30, 390), 16-pixel rows, scrolled to Banana
//                         veg    list box at (160, 390), two entries
//                         vbar   vertical scroll bar at (520, 260), 16 × 200
//                         hbar   horizontal scroll bar at (320, 390), 200 × 16
Json Scene(Json timeline, Json pointer = Json::array({700, 500})) {
  const char* plain = "The quick brown fox jumps over the lazy dog\r\nSecond line here\r\n\r\nLast";
  const char* rich = "Dear Sam,\r\nThe meeting is at noon.\r\nBring the notes\r\nRegards";
  Json memo = Json::array(
      {{{"id", "notes"}, {"class", "ThunderRT6TextBox"}, {"text", plain}, {"client_rect", {10, 10, 216, 112}},
        {"control", {{"kind", "edit"}, {"scroll_bar", "vertical"}, {"label", "Notes"}}}},
       {{"id", "doc"}, {"class", "RichEdit20W"}, {"text", rich}, {"client_rect", {240, 10, 216, 112}},
        {"control", {{"kind", "rich_edit"}, {"scroll_bar", {{"orientation", "vertical"}, {"position", 40}}}}}},
       {{"id", "fruit"}, {"class", "ListBox"}, {"client_rect", {10, 140, 120, 64}},
        {"control",
         {{"kind", "list_box"}, {"top_index", 1}, {"items", {"Apple", "Banana", "Cherry", "Damson", "Elder", "Fig"}}}}},
       {{"id", "veg"}, {"class", "ListBox"}, {"client_rect", {140, 140, 120, 96}},
        {"control", {{"kind", "list_box"}, {"items", {"Leek", "Onion"}}}}},
       {{"id", "vbar"}, {"class", "ScrollBar"}, {"client_rect", {500, 10, 16, 200}},
        {"control", {{"kind", "scroll_bar"}}}},
       {{"id", "hbar"}, {"class", "ScrollBar"}, {"client_rect", {300, 140, 200, 16}},
        {"control", {{"kind", "scroll_bar"}, {"orientation", "horizontal"}}}}});
  Json windows = Json::array(
      {{{"id", "progman"}, {"class", "Progman"}, {"text", "Program Manager"}, {"rect", {0, 0, 800, 600}}, {"pid", 500},
        {"children",
         {{{"id", "defview"}, {"class", "SHELLDLL_DefView"}, {"client_rect", {0, 0, 800, 600}},
           {"children",
            {{{"id", "icons"}, {"class", "SysListView32"}, {"text", "FolderView"}, {"client_rect", {0, 0, 800, 600}},
              {"control", {{"kind", "list_view"}, {"items", {"Recycle Bin", "Notes\n", "Photos"}}}}}}}}}}},
       {{"id", "folder"}, {"class", "CabinetWClass"}, {"text", "Documents"}, {"rect", {600, 20, 190, 200}},
        {"pid", 600},
        {"children",
         {{{"id", "shellview"}, {"class", "SHELLDLL_DefView"}, {"client_rect", {0, 20, 190, 180}},
           {"children",
            {{{"id", "files"}, {"class", "SysListView32"}, {"client_rect", {0, 0, 190, 180}},
              {"control",
               {{"kind", "list_view"}, {"view", "list"}, {"items", {"Letter.txt", "Budget.xls"}}}}}}}}}}},
       {{"id", "memo"}, {"class", "ThunderRT6FormDC"}, {"text", "Memo"}, {"rect", {20, 250, 560, 330}}, {"pid", 4000},
        {"children", memo}}});
  return sim::SecondStart({{"pointer", pointer}, {"windows", windows}, {"timeline", timeline}});
}

// A point over character `column` of row `row` of a text field whose text starts at (x, y).
Json Cell(int x, int y, int column, int row) { return Json::array({x + 8 * column + 3, y + 16 * row + 5}); }
Json Notes(int column, int row) { return Cell(30, 260, column, row); }
Json Doc(int column, int row) { return Cell(260, 260, column, row); }

class Journey : public ::testing::Test {
 protected:
  // Runs the scene until `endMs` after start-up and returns what was heard from the
  // timeline's first entry on.
  Strings Run(Json timeline, double endMs, Json pointer = Json::array({700, 500}), bool speech = true) {
    session_ = std::make_unique<sim::SimSession>(Scene(timeline, pointer));
    EXPECT_TRUE(session_->Start());
    const auto from = session_->desk().transcript.size();
    EXPECT_TRUE(session_->RunFor(endMs));
    auto& desk = session_->desk();
    EXPECT_TRUE(desk.Events("bad_pointer").empty());
    EXPECT_TRUE(desk.Events("message_cut").empty());
    EXPECT_TRUE(desk.blocks.empty());
    return testing::Heard(desk, from, true, speech);
  }
  std::unique_ptr<sim::SimSession> session_;
};

TEST_F(Journey, AlongALineWordByWordThenDownALine) {
  const Strings heard = Run(Json::array({{{"at", 0}, {"move", Notes(1, 0)}},
                                         {{"at", 100}, {"path", {{"to", Notes(24, 0)}, {"ms", 690}}}},
                                         {{"at", 900}, {"move", Notes(0, 0)}},   // the line's first character
                                         {{"at", 1000}, {"move", Notes(4, 0)}},  // first letter of "quick"
                                         {{"at", 1100}, {"move", Notes(9, 0)}},  // the space after it
                                         {{"at", 1200}, {"move", Notes(2, 1)}},
                                         {{"at", 1300}, {"move", Notes(3, 2)}}}),
                            1700);
  EXPECT_EQ(heard, (Strings{"<NewWindow>", P("The quick brown fox jumps "), P(" quick"), P(" brown"), P(" fox"),
                            P(" jumps"), P("The"), P(" quick"), P("over the lazy dog"), P("Second line here")}));
}

TEST_F(Journey, ARichEditWithLineBreakPairsItsScrollBarAndBack) {
  const Strings heard = Run(Json::array({{{"at", 0}, {"move", Doc(2, 1)}},
                                         {{"at", 100}, {"move", Doc(5, 1)}},
                                         {{"at", 200}, {"move", {465, 320}}},  // the scroll bar
                                         {{"at", 300}, {"move", Doc(5, 1)}},
                                         {{"at", 400}, {"move", Doc(0, 2)}},
                                         {{"at", 500}, {"move", Doc(3, 3)}}}),
                            900);
  EXPECT_EQ(heard, (Strings{"<NewWindow>", P("The meeting is at noon."), P(" meeting"), P("ScrollBar at 40"),
                            P("The meeting is at noon."), P("Bring the notes"), P("Regards")}));
}

TEST_F(Journey, ListBoxEntriesScrollingAndTheAreaBelowTheLastEntry) {
  const Strings heard = Run(Json::array({{{"at", 0}, {"move", Notes(1, 0)}},
                                         {{"at", 100}, {"move", {35, 411}}},  // fruit, second row: Cherry
                                         {{"at", 200}, {"move", {90, 414}}},  // the same entry
                                         {{"at", 300}, {"move", {35, 427}}},  // Damson
                                         {{"at", 400}, {"update", "fruit"}, {"top_index", 3}},
                                         {{"at", 410}, {"move", {36, 427}}},  // scrolled by two: Fig
                                         {{"at", 700}, {"move", {165, 395}}},  // veg: Leek
                                         {{"at", 800}, {"move", {165, 411}}},  // Onion, the last entry
                                         {{"at", 900}, {"move", {165, 450}}},  // below it
                                         {{"at", 1000}, {"move", {170, 460}}},
                                         {{"at", 1100}, {"move", {175, 470}}},
                                         {{"at", 1500}, {"move", {165, 412}}},  // back onto Onion
                                         {{"at", 1600}, {"move", {165, 396}}}}),  // Leek
                            2000);
  ASSERT_GE(heard.size(), 2u);
  // Entering the scrolled list from a text field: no scroll sound.
  const Strings start{"<NewWindow>", P("The quick brown fox jumps "), "<NewWindow>", "<ListBoxHit>", P("Cherry"),
                      "<ListBoxHit>", P("Damson"), "<ScrollDown>", "<ListBoxHit>", P("Fig"), "<NewWindow>",
                      "<ListBoxHit>", P("Leek"), "<ListBoxHit>", P("Onion")};
  ASSERT_GE(heard.size(), start.size() + 2);
  EXPECT_EQ(Strings(heard.begin(), heard.begin() + static_cast<long>(start.size())), start);
  // Every call below the last entry sounds; back on the entry read last nothing, then the
  // other entry.
  std::size_t off = start.size();
  while (off < heard.size() && heard[off] == "<OffVisibleArea>") ++off;
  EXPECT_GE(off - start.size(), 10u);
  EXPECT_EQ(Strings(heard.begin() + static_cast<long>(off), heard.end()), (Strings{"<ListBoxHit>", P("Leek")}));
}

TEST_F(Journey, TheDesktopItsIconsAndAFolderWindowsList) {
  const Strings heard = Run(Json::array({{{"at", 0}, {"move", {40, 10}}},    // Recycle Bin's picture
                                         {{"at", 100}, {"move", {44, 14}}},  // still on it
                                         {{"at", 200}, {"move", {20, 45}}},  // its label
                                         {{"at", 300}, {"move", {300, 150}}},  // empty desktop
                                         {{"at", 400}, {"move", {320, 160}}},
                                         {{"at", 500}, {"move", {140, 20}}},  // Notes
                                         {{"at", 600}, {"move", {630, 45}}},  // the folder's Letter.txt
                                         {{"at", 700}, {"move", {640, 46}}},
                                         {{"at", 800}, {"move", {630, 63}}}}),  // Budget.xls
                            1200, Notes(1, 0));
  EXPECT_EQ(heard, (Strings{"<NewWindow>", "<NewIcon>", "Desktop, " + P("Recycle Bin"), P("Desktop "), "<OffIcon>",
                            P("Notes"), "<NewIcon>", "<NewWindow>", "<NewIcon>", "Documents, " + P("Letter.txt"),
                            P("Budget.xls"), "<NewIcon>"}));
}

TEST_F(Journey, EnteringAFolderWindowsListOnEmptySpaceSpeaksItsCaption) {
  const Strings heard = Run(Json::array({{{"at", 0}, {"move", {700, 180}}}, {{"at", 300}, {"move", {630, 45}}}}),
                            700, Notes(1, 0));
  EXPECT_EQ(heard, (Strings{"<NewWindow>", P("Documents, "), P("Letter.txt"), "<NewIcon>"}));
}

// Pressed on the thumb, dragged one way and back: the first reading records the thumb,
// each further movement sounds the direction.
struct Drag {
  const char* name;
  Json thumb, away;
  const char* there;
  const char* back;
};

void PrintTo(const Drag& d, std::ostream* os) { *os << d.name; }

class ThumbDrag : public Journey, public ::testing::WithParamInterface<Drag> {};

TEST_P(ThumbDrag, SoundsEachMovementsDirection) {
  const Drag& d = GetParam();
  const Strings heard = Run(Json::array({{{"at", 0}, {"move", d.thumb}},
                                         {{"at", 200}, {"button_down", "left"}},
                                         {{"at", 300}, {"path", {{"to", d.away}, {"ms", 300}}}},
                                         {{"at", 900}, {"path", {{"to", d.thumb}, {"ms", 300}}}},
                                         {{"at", 1500}, {"button_up", "left"}}}),
                            1600, Json::array({700, 500}), false);
  ASSERT_GE(heard.size(), 1u);
  EXPECT_EQ(heard[0], "<NewWindow>");
  std::size_t i = 1;
  std::size_t there = 0, back = 0;
  while (i < heard.size() && heard[i] == d.there) ++i, ++there;
  while (i < heard.size() && heard[i] == d.back) ++i, ++back;
  EXPECT_GE(there, 2u);
  EXPECT_GE(back, 2u);
  EXPECT_EQ(i, heard.size()) << heard[i];
  bool saidScrollBar = false;
  for (const auto& s : session_->Spoken()) saidScrollBar = saidScrollBar || s == P("scroll bar");
  EXPECT_TRUE(saidScrollBar);
}

INSTANTIATE_TEST_SUITE_P(
    Bars, ThumbDrag,
    ::testing::Values(Drag{"VerticalDownAndUp", {528, 284}, {528, 420}, "<ScrollDown>", "<ScrollUp>"},
                      Drag{"HorizontalRightAndLeft", {344, 398}, {480, 398}, "<ScrollUp>", "<ScrollDown>"},
                      Drag{"TextFieldsBarDownAndUp", {238, 284}, {238, 340}, "<ScrollDown>", "<ScrollUp>"}),
    [](const auto& info) { return std::string(info.param.name); });

// The bundled demo walks the desktop's icons, a File menu, a list box that scrolls and a
// text field; what it is heard to say must keep to that walk.
TEST(Demo, WalksIconsAMenuAListBoxAndATextField) {
  std::ifstream in(std::string(ORVELLA_SOURCE_DIR) + "/scenarios/demo.json");
  ASSERT_TRUE(in);
  const Json scenario = Json::parse(in, nullptr, true, true);
  sim::SimSession session(scenario);
  session.RunAll();
  const Strings heard = testing::Heard(session.desk(), 0);
  const Strings walk{P("Recycle Bin"), "<NewIcon>", "<OffIcon>", P("Documents"), "<NewWindow>", P("File menu"),
                     P("New menu"), P("Open menu"), P("Exit menu"), "<ListBoxHit>", P("Apples"), P("Flour"),
                     "<ScrollDown>", P("Honey"), P("Buy fresh bread at the corner bakery"), P("fresh"),
                     P("bakery"), P("before noon."), P("Remember the eggs!"), P("Save button")};
  auto at = heard.begin();
  for (const auto& step : walk) {
    at = std::find(at, heard.end(), step);
    ASSERT_NE(at, heard.end()) << "not heard in order: " << step;
  }
  EXPECT_TRUE(session.desk().Events("bad_pointer").empty());
  EXPECT_TRUE(session.desk().Events("error").empty());
  EXPECT_TRUE(session.desk().blocks.empty());
}

}  // namespace
}  // namespace orv
