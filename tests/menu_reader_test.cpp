// The menu item under the pointer, from the accessibility reading or the window's own menu.
#include "explore/menu_reader.h"

#include "explore_fixture.h"

namespace orv::explore_test {
namespace {

// A window with a menu bar whose first drop-down ("File") is open below it. The pointer
// spots: on "&Save", on the separator, on row 0 of the screen where "Top" lies from row 1.
Json MenuDesktop(Json windowAccessible, Json extra = Json::object()) {
  Json run = Desktop(
      Json::array({{{"id", "app"},
                    {"class", "Notepad"},
                    {"text", "Untitled - Notepad"},
                    {"rect", {0, 0, 400, 300}},
                    {"menu", "bar"},
                    {"accessible", std::move(windowAccessible)},
                    {"children", {{{"id", "child"}, {"class", "Button"}, {"text", "Go"}, {"menu_id", 1},
                                   {"client_rect", {300, 200, 50, 50}}, {"accessible", {{"name", ""}, {"role", 43}}}}}}}}),
      {{"menus",
        {{{"id", "bar"}, {"items", {{{"text", "&File"}, {"rect", {0, 20, 40, 20}}}}}, {"submenus", {"file"}}},
         {{"id", "file"},
          {"showing", true},
          {"items",
           {{{"text", "Top"}, {"rect", {100, 1, 100, 10}}},
            {{"text", "&Save"}, {"rect", {0, 40, 100, 20}}},
            {{"separator", true}, {"rect", {0, 60, 100, 5}}},
            {{"text", "E&xit"}, {"rect", {0, 65, 100, 20}}}}}}}}});
  return sim::LayOver(std::move(run), extra);
}
const Point kOnSave{10, 50};
const Point kOnSeparator{10, 62};
const Point kOnRowZero{150, 0};
const Point kOffTheMenu{300, 150};

struct Reading {
  bool spoke;
  std::vector<std::string> spoken;
};
// The accessibility reading for the point, then the menu reader alone.
Reading ReadAt(ExploreRun& r, Point p, Hwnd window) {
  r.m().acc.ReadAccessibleObject(p);
  r.desk().transcript.clear();
  r.m().speech.LastSpokenText.clear();
  const bool spoke = r.m().menus.ReadMenuItemAtPoint(p.x, p.y, window);
  return {spoke, r.Spoken()};
}

TEST(MenuReader, SpeaksTheItemOfTheFirstDropDownUnderThePointer) {
  struct Case {
    const char* label;
    Json accessible;
    Point at;
    bool spoke;
    std::string spoken;  // "" for nothing
  };
  const Json blank{{"name", ""}, {"role", 10}};
  const Case cases[] = {
      {"the item's text without its mark", blank, kOnSave, true, Said("Save menu")},
      {"a separator has no text", blank, kOnSeparator, true, Said(" menu")},
      {"row 0 is looked up at row 1", blank, kOnRowZero, true, Said("Top menu")},
      {"no item under the pointer", blank, kOffTheMenu, false, ""},
      {"the accessible text replaces the item's", {{"name", "Save &As"}, {"role", 10}}, kOnSave, true,
       Said("Save As menu")},
      {"an accessible menu role speaks its name at once", {{"name", "Open"}, {"role", 12}}, kOffTheMenu, true,
       Said("Open menu")},
  };
  for (const auto& c : cases) {
    ExploreRun r(MenuDesktop(c.accessible));
    const Reading got = ReadAt(r, c.at, r.hwnd("app"));
    EXPECT_EQ(got.spoke, c.spoke) << c.label;
    EXPECT_EQ(got.spoken, c.spoken.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.spoken})
        << c.label;
  }
}

TEST(MenuReader, AMenuThatIsNotOpenOrAWindowWithoutOneGivesNothing) {
  ExploreRun r(MenuDesktop({{"name", ""}, {"role", 10}}));
  // A child control: GetMenu gives its control identifier 1.
  EXPECT_FALSE(ReadAt(r, {310, 210}, r.hwnd("child")).spoke);
  r.window("child").menu = 0;
  EXPECT_FALSE(ReadAt(r, {310, 210}, r.hwnd("child")).spoke);
  // The drop-down closes.
  r.desk().showingMenus.clear();
  const Reading closed = ReadAt(r, kOnSave, r.hwnd("app"));
  EXPECT_FALSE(closed.spoke);
  EXPECT_TRUE(closed.spoken.empty());
}

TEST(MenuReader, AMenuBarWithoutDropDownsIsReadItself) {
  ExploreRun r(MenuDesktop({{"name", ""}, {"role", 10}}));
  r.desk().menus[r.desk().MenuById("bar")].subMenus.clear();
  r.desk().showingMenus.insert(r.desk().MenuById("bar"));
  EXPECT_EQ(ReadAt(r, {10, 25}, r.hwnd("app")).spoken, std::vector<std::string>{Said("File menu")});
}

TEST(MenuReader, ASpokenMenuItemEndsTheIdentificationUnlessTheClassIsAMenu) {
  for (const char* className : {"Notepad", "MenuHost"}) {
    Json run = MenuDesktop({{"name", ""}, {"role", 10}});
    run["windows"][0]["class"] = className;
    run["windows"][0]["text"] = "Doc";
    ExploreRun r(run);
    r.m().SetTimer1(false);
    r.IdentifyAt(kOnSave);
    EXPECT_TRUE(r.m().Timer1Enabled());
    const bool menuClass = std::string(className) == "MenuHost";
    std::vector<std::string> expected{Said("Save menu")};
    // The class reader still runs for a menu class: the window's own text.
    if (menuClass) expected.push_back(Said("Doc"));
    EXPECT_EQ(r.Spoken(), expected) << className;
  }
}

TEST(MenuReader, InTheSameWindowAgainTheMenuClassTestMindsTheCase) {
  // Entering the window the class name is tested in lower case; moving on inside it, as
  // the system wrote it.
  struct Case {
    const char* className;
    bool readerAgain;  // the class reader still runs on the second identification
  };
  for (const Case& c : {Case{"MenuHost", false}, Case{"popupmenuhost", true}}) {
    Json run = MenuDesktop({{"name", ""}, {"role", 10}});
    run["windows"][0]["class"] = c.className;
    run["windows"][0]["text"] = "Doc";
    ExploreRun r(run);
    r.IdentifyAt(kOnSave);
    r.IdentifyAt({kOnSave.x + 1, kOnSave.y});
    EXPECT_FALSE(r.m().dispatcher.IsNewWindow);
    std::vector<std::string> expected{Said("Save menu"), Said("Doc"), Said("Save menu")};
    if (c.readerAgain) expected.push_back(Said("Doc"));
    EXPECT_EQ(r.Spoken(), expected) << c.className;
  }
}

TEST(MenuReader, TheMenuOpensAndClosesOnTheTimeline) {
  Json run = MenuDesktop({{"name", ""}, {"role", 10}});
  run["menus"][1]["showing"] = false;
  run["timeline"] = Json::array({{{"at", 0}, {"move", {kOnSave.x, kOnSave.y}}},
                                 {{"at", 200}, {"menu_show", "file"}},
                                 {{"at", 200}, {"move", {kOnSave.x + 1, kOnSave.y}}},
                                 {{"at", 500}, {"menu_hide", "file"}},
                                 {{"at", 500}, {"move", {kOnSave.x + 2, kOnSave.y}}}});
  sim::SimSession s(run);
  s.RunAll();
  std::vector<std::string> spoken = s.Spoken();
  // Start-up's own greeting comes first.
  ASSERT_GE(spoken.size(), 3u);
  spoken.erase(spoken.begin(), spoken.end() - 3);
  // Without the drop-down the window describes itself by its text.
  const std::string caption = Said("Untitled - Notepad");
  EXPECT_EQ(spoken, (std::vector<std::string>{caption, Said("Save menu"), caption}));
}

// An open pop-up menu of another program (a context menu, a drop-down opened from its bar):
// its own window, of the system's menu class, has no menu of its own and tells the one it
// shows when asked.
TEST(MenuReader, AnOpenPopUpMenuIsReadFromItsOwnWindow) {
  struct Case {
    const char* what;
    Json shows;  // the menu the window answers, or a number that names none
    std::vector<std::string> spoken;
  };
  for (const Case& c : {Case{"the menu it shows", "popup", {Said("Save menu")}},
                        Case{"a number that names no menu", 12345, {}}}) {
    SCOPED_TRACE(c.what);
    Json popup{{"id", "popup"}, {"class", "#32768"}, {"rect", {500, 100, 100, 40}}, {"pid", 3000}};
    if (c.shows.is_string()) {
      popup["shows_menu"] = c.shows;
    } else {
      popup["control"] = {{"kind", "scripted"}, {"answers", {0, c.shows}}};
    }
    ExploreRun r(Desktop(Json::array({popup}),
                         {{"menus", {{{"id", "popup"},
                                      {"showing", true},
                                      {"items", {{{"text", "&Open"}, {"rect", {500, 100, 100, 20}}},
                                                 {{"text", "&Save"}, {"rect", {500, 120, 100, 20}}}}}}}}}));
    r.IdentifyAt({550, 130});
    std::vector<std::string> menuWords;
    for (const auto& said : r.Spoken()) {
      if (said.find("menu") != std::string::npos) menuWords.push_back(said);
    }
    EXPECT_EQ(menuWords, c.spoken);
  }
}

}  // namespace
}  // namespace orv::explore_test
