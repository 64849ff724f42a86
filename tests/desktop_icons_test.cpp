// The desktop icon and list-view reader, called as the identification would call it, on a
// simulated desktop icon view and a folder window of another program.
#include "explore/desktop_icons.h"

#include "core/program.h"
#include "platform/windows/win_constants.h"
#include "reader_fixture.h"
#include "speech/text_preparation.h"

namespace orv {
namespace {

using sim::Json;
using Strings = std::vector<std::string>;

// The desktop: icons in 96 × 72 cells, the icon 32 pixels square at (32, 4) in its cell,
// the label below it from y 40. A folder window lists its files in 18-pixel rows, the small
// icon at x 2, the label from x 20.
Json Desktop(bool desktop64 = true) {
  Json icons = {{"kind", "list_view"}, {"items", {"Recycle Bin", "Notes\n", "\x07", "Photos\r"}}};
  Json files = {{"kind", "list_view"}, {"view", "list"}, {"items", {"Letter.txt", "Budget.xls"}}};
  return Json::array(
      {{{"id", "progman"},
        {"class", "Progman"},
        {"text", "Program Manager"},
        {"rect", {0, 0, 800, 600}},
        {"pid", 500},
        {"process_64bit", desktop64},
        {"children",
         {{{"id", "defview"},
           {"class", "SHELLDLL_DefView"},
           {"client_rect", {0, 0, 800, 600}},
           {"children",
            {{{"id", "icons"}, {"class", "SysListView32"}, {"text", "FolderView"}, {"client_rect", {0, 0, 800, 600}},
              {"control", icons}}}}}}}},
       {{"id", "folder"},
        {"class", "CabinetWClass"},
        {"text", "Documents"},
        {"rect", {400, 200, 300, 200}},
        {"pid", 600},
        {"children",
         {{{"id", "shellview"},
           {"class", "SHELLDLL_DefView"},
           {"client_rect", {0, 20, 300, 180}},
           {"children",
            {{{"id", "files"}, {"class", "SysListView32"}, {"client_rect", {0, 0, 300, 180}}, {"control", files}}}}}}}}});
}

class DesktopIconsTest : public testing::ReaderFixture {
 protected:
  bool Read(const std::string& id, std::int32_t cx, std::int32_t cy) {
    const Point p = At(id, cx, cy);
    Over(id, p);
    m().dispatcher.IsNewWindow = false;
    return m().icons.ReadDesktopIconAtPoint(p.x, p.y, H(id));
  }
  // Leaving for another window, as the identification and the poll would record it.
  void Elsewhere() {
    Over("defview", At("defview", 5, 5));
    m().dispatcher.WasOverDesktopIcons = false;
  }
  static std::string Prepared(const std::string& s) { return PrepareSpeechText(s, false); }
};

TEST_F(DesktopIconsTest, StartUpFindsTheDesktopIconView) {
  Open(Desktop());
  EXPECT_EQ(m().icons.DesktopViewHost, H("defview"));
  EXPECT_EQ(m().icons.DesktopListView, H("icons"));
}

// Where Explorer keeps the icon view: under Progman (the classic desktop); under a
// top-level WorkerW window (Windows 10 with a wallpaper slideshow, where another WorkerW
// only paints the wallpaper); under a WorkerW child of Progman (current Windows 11). A
// view host without a list view, and WorkerW windows without a view host, are passed by.
// (Every list of one is spelt out: in braces alone it reads as its one element with some
// compilers.)
Json DesktopLayout(const std::string& layout) {
  const Json icons = {{"kind", "list_view"}, {"items", {"Recycle Bin", "Notes"}}};
  auto view = [&](const char* id) {
    return Json{{"id", id},
                {"class", "SHELLDLL_DefView"},
                {"client_rect", {0, 0, 800, 600}},
                {"children", Json::array({Json{{"id", "icons"}, {"class", "SysListView32"}, {"text", "FolderView"},
                                               {"client_rect", {0, 0, 800, 600}}, {"control", icons}}})}};
  };
  const Json emptyView = {{"id", "empty view"}, {"class", "SHELLDLL_DefView"}, {"client_rect", {0, 0, 10, 10}}};
  auto worker = [](const char* id, Json children = Json::array()) {
    return Json{{"id", id}, {"class", "WorkerW"}, {"rect", {0, 0, 800, 600}}, {"pid", 500}, {"children", children}};
  };
  Json progman = {{"id", "progman"}, {"class", "Progman"}, {"text", "Program Manager"},
                  {"rect", {0, 0, 800, 600}}, {"pid", 500}, {"children", Json::array()}};
  Json top = Json::array();
  if (layout == "classic") {
    progman["children"] = Json::array({view("defview")});
    top = Json::array({progman});
  } else if (layout == "slideshow") {
    // The wallpaper's WorkerW lies behind Progman; the one holding the view above it.
    top = {worker("wallpaper"), progman, worker("host", Json::array({view("defview")}))};
  } else if (layout == "windows 11") {
    auto child = worker("host", Json::array({view("defview")}));
    child.erase("rect");
    child["client_rect"] = {0, 0, 800, 600};
    progman["children"] = {emptyView, child};
    top = Json::array({progman});
  } else if (layout == "slideshow, view first without icons") {
    top = {progman, worker("host", Json::array({view("defview")})), worker("decoy", Json::array({emptyView}))};
  }
  return top;
}

TEST_F(DesktopIconsTest, TheIconViewIsFoundInEveryLayoutOfTheDesktop) {
  for (const std::string layout : {"classic", "slideshow", "windows 11", "slideshow, view first without icons"}) {
    Open(DesktopLayout(layout));
    EXPECT_EQ(m().icons.DesktopViewHost, H("defview")) << layout;
    EXPECT_EQ(m().icons.DesktopListView, H("icons")) << layout;
    // And it is the desktop: arriving there, "Desktop, " waits for the icon's text.
    Over("defview", At("defview", 5, 5));
    m().dispatcher.WasOverDesktopIcons = false;
    Read("icons", 40, 10);
    Read("icons", 44, 12);
    EXPECT_EQ(Said(), Strings{"Desktop, " + Prepared("Recycle Bin")}) << layout;
  }
  // No view anywhere: nothing is taken for the desktop.
  // (Each list spelt out: a list of one object in braces alone reads as that object.)
  const Json worker = {{"id", "worker"}, {"class", "WorkerW"}, {"client_rect", {0, 0, 800, 600}}};
  Open(Json::array({Json{{"id", "progman"}, {"class", "Progman"}, {"text", "Program Manager"}, {"rect", {0, 0, 800, 600}},
                         {"children", Json::array({worker})}}}));
  EXPECT_EQ(m().icons.DesktopViewHost, 0u);
  EXPECT_EQ(m().icons.DesktopListView, 0u);
}

TEST_F(DesktopIconsTest, ArrivingOnTheDesktopThePrefixWaitsForTheIconsText) {
  Open(Desktop());
  Elsewhere();
  EXPECT_FALSE(Read("icons", 40, 10));  // on Recycle Bin's picture
  EXPECT_TRUE(m().icons.IconReaderActed);
  EXPECT_TRUE(Said().empty());
  EXPECT_EQ(m().prep.SpeechPrefix, "Desktop, ");
  EXPECT_EQ(Sounds(), Strings{"NewIcon"});

  Read("icons", 44, 12);
  EXPECT_EQ(Said(), Strings{"Desktop, " + Prepared("Recycle Bin")});
  EXPECT_TRUE(Sounds().empty());
  Read("icons", 20, 45);  // onto its label: the same item
  EXPECT_TRUE(Said().empty());
  EXPECT_TRUE(Sounds().empty());

  // Empty space: the sound of leaving, the word once, and no prefix left waiting.
  Read("icons", 5, 65);
  EXPECT_EQ(Sounds(), Strings{"OffIcon"});
  EXPECT_EQ(Said(), Strings{Prepared("Desktop ")});
  Read("icons", 300, 300);
  EXPECT_TRUE(Said().empty());
  EXPECT_TRUE(Sounds().empty());
  EXPECT_EQ(m().prep.SpeechPrefix, "");

  // A label whose text ends in a line end, and one that is only a control character.
  Read("icons", 140, 20);
  EXPECT_EQ(Said(), Strings{Prepared("Notes")});
  EXPECT_EQ(Sounds(), Strings{"NewIcon"});
  Read("icons", 240, 20);
  EXPECT_EQ(Said(), Strings{Prepared("Desktop ")});
  EXPECT_EQ(Sounds(), Strings{"NewIcon"});
  Read("icons", 330, 20);
  EXPECT_EQ(Said(), Strings{Prepared("Photos")});

  // Every hit-test and item block was released, the first one too.
  EXPECT_TRUE(desk().blocks.empty());
  EXPECT_TRUE(Since("bad_pointer").empty());
  EXPECT_TRUE(Since("message_cut").empty());
}

TEST_F(DesktopIconsTest, ItemTextsComeBackFromProcessesOfEitherBitness) {
  for (bool is64 : {true, false}) {
    SCOPED_TRACE(is64 ? "64-bit desktop" : "32-bit desktop");
    Open(Desktop(is64));
    EXPECT_EQ(m().os.reading.IconText(H("icons"), 0), "Recycle Bin");
    EXPECT_EQ(m().os.reading.IconText(H("icons"), 3), "Photos\r");
    EXPECT_EQ(m().os.reading.IconText(H("icons"), -1), "");
    EXPECT_TRUE(Since("bad_pointer").empty());
    EXPECT_TRUE(desk().blocks.empty());
  }
}

TEST_F(DesktopIconsTest, AHitTestThatFailsFindsNoItem) {
  Json windows = Desktop();
  windows[1]["children"][0]["children"][0]["fail_messages"] = {win::LVM_HITTEST};
  Open(windows);
  Read("files", 30, 27);  // over "Budget.xls"
  Read("files", 31, 27);
  // Neither the first item nor the one under the pointer: only the window's caption.
  EXPECT_EQ(Said(), Strings{Prepared("Documents, ")});
  EXPECT_TRUE(Sounds().empty());
  EXPECT_TRUE(desk().blocks.empty());
}

TEST_F(DesktopIconsTest, ALongLabelIsCutToTheItemBuffer) {
  Open(Desktop());
  const std::string longText(300, 'x');
  W("icons").control->Update(desk(), W("icons"), Json{{"items", {longText}}});
  EXPECT_EQ(m().os.reading.IconText(H("icons"), 0), std::string(254, 'x'));
  EXPECT_TRUE(Since("message_cut").empty());
}

TEST_F(DesktopIconsTest, AFolderWindowsCaptionIsThePrefixOnArrival) {
  Open(Desktop());
  Elsewhere();
  // Arriving on an item: the caption waits, nothing is spoken.
  EXPECT_TRUE(Read("files", 30, 5));
  EXPECT_TRUE(Said().empty());
  EXPECT_EQ(m().prep.SpeechPrefix, "Documents, ");
  EXPECT_EQ(Sounds(), Strings{"NewIcon"});
  // The next movement in the same list view speaks the item after it.
  EXPECT_TRUE(Read("files", 40, 6));
  EXPECT_EQ(Said(), Strings{"Documents, " + Prepared("Letter.txt")});
  EXPECT_TRUE(Read("files", 30, 23));
  EXPECT_EQ(Said(), Strings{Prepared("Budget.xls")});
  EXPECT_EQ(Sounds(), Strings{"NewIcon"});
}

TEST_F(DesktopIconsTest, ArrivingOnAFolderWindowsEmptySpaceSpeaksTheCaptionAtOnce) {
  Open(Desktop());
  Elsewhere();
  EXPECT_TRUE(Read("files", 200, 150));
  EXPECT_EQ(Said(), Strings{Prepared("Documents, ")});
  EXPECT_EQ(m().prep.SpeechPrefix, "");
  EXPECT_TRUE(Sounds().empty());
}

}  // namespace
}  // namespace orv
