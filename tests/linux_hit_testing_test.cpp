#include "platform/linux/pure/hit_testing.h"

#include <gtest/gtest.h>

namespace orv::lin {
namespace {

TEST(LinuxHitTesting, OnlyGtk4AnswersInWindowCoordinates) {
  struct Case {
    const char* name;
    const char* version;
    bool window;
  };
  for (const Case& c : {Case{"GTK", "4.8.3", true}, Case{"GTK", "4.14.2", true}, Case{"gtk", "3.24.38", false},
                        Case{"GTK", "", false}, Case{"Qt", "5.15.8", false}, Case{"GAIL", "4.0", false},
                        Case{"GTK", "x.1", false}}) {
    EXPECT_EQ(AnswersInWindowCoordinates(c.name, c.version), c.window) << c.name << " " << c.version;
  }
}

TEST(LinuxHitTesting, TheToolkitsOriginOnTheScreen) {
  // GTK 4 without a compositor: its top-level widget at 0, 0 inside an even 5 px border of a
  // window at 300, 200.
  EXPECT_EQ(ToolkitOrigin(true, {0, 0, 1332, 790}, {300, 200, 1342, 800}, nullptr), (Offset{305, 205}));
  // With the window's frame insets named (shadows wider below), those are taken.
  const Insets shadows{10, 10, 6, 16};
  EXPECT_EQ(ToolkitOrigin(true, {0, 0, 1000, 700}, {100, 50, 1020, 722}, &shadows), (Offset{110, 56}));
  // A window at the screen's corner still moves by its border.
  EXPECT_EQ(ToolkitOrigin(true, {0, 0, 1332, 790}, {0, 0, 1342, 800}, nullptr), (Offset{5, 5}));
  // A GTK 4 whose boxes already lie on the screen, and every other toolkit: no offset.
  EXPECT_EQ(ToolkitOrigin(true, {305, 205, 1332, 790}, {300, 200, 1342, 800}, nullptr), (Offset{}));
  EXPECT_EQ(ToolkitOrigin(false, {0, 0, 1332, 790}, {300, 200, 1342, 800}, nullptr), (Offset{}));
}

TEST(LinuxHitTesting, WhereAWindowsContentStartsInsideWhatTheCompositorNamed) {
  struct Case {
    Box frame, window;
    Insets want;
  } cases[] = {
      // The compositor draws the frame (KWin with its decorations), or the toolkit draws its own
      // and names its content (GTK 4): the top-level accessible is the window's content.
      {{0, 0, 700, 500}, {162, 151, 700, 500}, {0, 0, 0, 0}},
      // Qt drawing its own title bar and 3 px borders where the compositor draws none.
      {{0, 0, 694, 467}, {290, 150, 700, 500}, {3, 3, 30, 3}},
      // Only taller: a title bar alone.
      {{0, 0, 700, 470}, {0, 0, 700, 500}, {0, 0, 30, 0}},
      // Larger than the window (a toolkit late to tell its new size): no insets.
      {{0, 0, 720, 520}, {0, 0, 700, 500}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Insets got = DecorationInsets(c.frame, c.window);
    EXPECT_EQ((std::vector<int>{got.left, got.right, got.top, got.bottom}),
              (std::vector<int>{c.want.left, c.want.right, c.want.top, c.want.bottom}))
        << c.frame.width << "x" << c.frame.height << " in " << c.window.width << "x" << c.window.height;
  }
}

TEST(LinuxHitTesting, APaneReportedAboveWhereItShows) {
  // LibreOffice Writer maximised under a 19 px title bar, as it comes up: the widget below its
  // 25 px menu bar holds the root pane, which reports itself at the window's top; a tool bar's
  // combo box, a widget of the toolkit's own, reports where it shows.
  struct Case {
    const char* what;
    Box holderShown, child;
    bool rootPane;
    Offset before, after;
  };
  const Offset menuBar{0, 25};
  const Case cases[] = {
      {"the root pane above where it shows", {0, 44, 1600, 1156}, {0, 19, 1600, 1156}, true, {}, menuBar},
      {"a window away from the corner", {300, 245, 1000, 775}, {300, 220, 1000, 775}, true, {}, menuBar},
      {"the pane once the pointer has been over it", {0, 44, 1600, 1156}, {0, 44, 1600, 1156}, true, {}, {}},
      {"the menu bar switched off", {0, 19, 1600, 1181}, {0, 19, 1600, 1181}, true, {}, {}},
      {"a pane that does not fill its holder", {0, 44, 1600, 1156}, {0, 19, 800, 600}, true, {}, {}},
      {"a pane of unknown box", {0, 44, 1600, 1156}, {-1, -1, -1, -1}, true, {}, {}},
      {"inside: the tool bar, reported above", {0, 44, 1600, 78}, {0, 19, 1410, 39}, false, menuBar, menuBar},
      {"inside: the style box's part of the tool bar, reported above, of its size", {4, 85, 189, 34},
       {4, 60, 189, 34}, false, menuBar, menuBar},
      {"inside: the combo box embedded there, where it shows", {4, 85, 189, 34}, {4, 85, 189, 34}, false, menuBar,
       {}},
      {"outside every such pane nothing moves", {4, 85, 189, 34}, {4, 85, 189, 34}, false, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PaneOffset(c.holderShown, c.child, c.rootPane, c.before), c.after) << c.what;
  }
}

TEST(LinuxHitTesting, TheChildAtThePointOfAContainerThatHidesItsChildren) {
  const Box unknown{-1, -1, -1, -1};
  // A notebook's tab list: the tabs' headers, and the showing page whose box is unknown.
  const std::vector<ChildBox> tabs{{true, {0, 0, 80, 30}}, {false, unknown}, {true, unknown}, {true, {80, 0, 80, 30}}};
  EXPECT_EQ(ChildAtPoint(tabs, 100, 10, true), 3);
  EXPECT_EQ(ChildAtPoint(tabs, 100, 300, true), 2) << "the showing page is looked into, the hidden one never";
  EXPECT_EQ(ChildAtPoint(tabs, 100, 300, false), -1);
  // Overlapping children (an overlay over a view): the smallest that holds the point; hidden
  // ones and empty boxes (GTK 4's hidden pages) never.
  const std::vector<ChildBox> overlay{{true, {0, 0, 500, 500}}, {true, {10, 10, 50, 20}}, {false, {10, 10, 5, 5}},
                                      {true, {10, 10, 0, 0}}};
  EXPECT_EQ(ChildAtPoint(overlay, 12, 12, false), 1);
  EXPECT_EQ(ChildAtPoint(overlay, 200, 200, false), 0);
  EXPECT_EQ(ChildAtPoint(overlay, 600, 12, false), -1);
  EXPECT_EQ(ChildAtPoint({}, 0, 0, true), -1);
}

TEST(LinuxHitTesting, Gtk4sTypeNamesAreNoNames) {
  for (const char* type : {"GtkEntry", "GtkBuiltinIcon", "GtkComboBoxText", "GtkStackSwitcher"}) {
    EXPECT_TRUE(IsWidgetTypeName(type)) << type;
  }
  for (const char* name : {"Gtk", "Gtk settings", "Gtkentry", "checkbutton", "Open", "GtkEntry.c", ""}) {
    EXPECT_FALSE(IsWidgetTypeName(name)) << name;
  }
}

TEST(LinuxHitTesting, ASpreadsheetsCellSaysItsPlaceThenItsContent) {
  struct Case {
    const char* name;
    const char* text;
    const char* said;
  };
  const Case cases[] = {
      {"A1", "Fruit", "A1 Fruit"},      // a spreadsheet's cell (LibreOffice Calc)
      {"B2", "3", "B2 3"},
      {"C1", "", "C1"},                 // an empty cell
      {"Otto", "Otto", "Otto"},         // a cell named by its content (a GTK tree's)
      {"", "Weeding", "Weeding"},       // a web page's cell: its text
      {"Saturday Weeding", "Weeding", "Saturday Weeding"},
  };
  for (const Case& c : cases) EXPECT_EQ(CellWords(c.name, c.text), c.said) << c.name << " / " << c.text;
}

}  // namespace
}  // namespace orv::lin
