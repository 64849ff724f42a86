// Controls without a reader of their own, scroll bar parts and buttons.
#include "explore/control_descriptions.h"

#include <algorithm>

#include "explore_fixture.h"

namespace orv::explore_test {
namespace {

constexpr std::int32_t kNoThumb = ControlDescriptions::kNoThumbPosition;

// One control of another program; the accessibility fields are set by each case.
struct Described {
  bool result;
  std::vector<std::string> spoken;
};
class DescribeTest : public ::testing::Test {
 protected:
  DescribeTest() : r(Desktop(Json::array({{{"id", "w"}, {"class", "Static"}, {"rect", {0, 0, 100, 100}}}}))) {}

  Described Describe(const std::string& name, const std::string& role, const std::string& text,
                     const std::string& windowText, bool button = false) {
    r.IdentifyAt({10, 10});
    r.window("w").text = windowText;
    auto& acc = r.m().acc;
    acc.maccName = name;
    acc.maccRole = role;
    acc.maccText = text;
    r.desk().transcript.clear();
    r.m().speech.LastSpokenText.clear();
    const bool result = button ? r.m().controls.DescribeButton(10, 10, r.hwnd("w"))
                               : r.m().controls.DescribeControl(r.hwnd("w"));
    return {result, r.Spoken()};
  }
  ExploreRun r;
};

TEST_F(DescribeTest, DescribeControlSpeaksTheAccessibleTextWithItsKindElseTheWindowText) {
  struct Case {
    const char* name;
    const char* role;
    const char* text;
    const char* windowText;
    bool result;
    std::string spoken;
  };
  const std::string classWords = Said("It is a static");
  const Case cases[] = {
      {"Report.doc - WordPad", "client", "Report.doc - WordPad", "", true, Said("Report.doc - WordPad, client area")},
      {"File", "menu bar", "File", "", true, Said("File menu")},
      {"Tools", "menu button", "Tools", "", true, Said("Tools menu")},
      {"OK", "push button", "OK", "", true, Said("OK button")},
      {"Name", "editable text", "Ann", "Other", true, Said("Ann")},
      {"", "", "  ", "Status: ready", true, Said("Status: ready")},
      {"", "", "", " MeNu BAR ", true, classWords},
      {"", "", "", "   ", false, classWords},
      {"", "", "", "", false, classWords},
  };
  for (const auto& c : cases) {
    const Described d = Describe(c.name, c.role, c.text, c.windowText);
    EXPECT_EQ(d.result, c.result) << c.name << "/" << c.windowText;
    EXPECT_EQ(d.spoken, std::vector<std::string>{c.spoken}) << c.name << "/" << c.windowText;
    EXPECT_EQ(r.m().controls.LastThumbPos, kNoThumb) << c.name;
  }
}

TEST_F(DescribeTest, ScrollBarPartsAreNamedAndNeverCountAsDescribed) {
  struct Case {
    const char* name;
    std::string spoken;
  };
  const Case cases[] = {{"Position", Said("scroll bar")}, {"Page up", Said("Page up")}, {"Line up", Said("Line up")},
                        {"Page down", Said("Page down")}, {"Line down", Said("Line down")}};
  for (const auto& c : cases) {
    const Described d = Describe(c.name, "push button", c.name, "");
    EXPECT_FALSE(d.result) << c.name;
    EXPECT_EQ(d.spoken, std::vector<std::string>{c.spoken}) << c.name;
  }
}

TEST_F(DescribeTest, DescribeButtonSpeaksItsTextOrItsCaptionWithoutMnemonics) {
  struct Case {
    const char* text;
    const char* caption;
    bool result;
    std::string spoken;  // "" for silence
  };
  const Case cases[] = {
      {"Save", "&Save", true, Said("Save button")},
      {"", "&Save", true, Said("Save")},
      {"  ", "Fish && &Chips", true, Said("Fish  Chips")},
      {"", "&", false, ""},
      {"", "   ", false, ""},
      {"", "", false, ""},
      {"", "Static", true, Said("It is a static")},  // its own class name: the class words
  };
  for (const auto& c : cases) {
    const Described d = Describe("", "push button", c.text, c.caption, true);
    EXPECT_EQ(d.result, c.result) << c.caption;
    EXPECT_EQ(d.spoken, c.spoken.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.spoken})
        << c.caption;
  }
}

// A vertical and a horizontal scroll bar with the parts the accessibility layer names.
Json ScrollBars() {
  auto part = [](int l, int t, int w, int h, const char* name) {
    return Json{{"rect", {l, t, w, h}}, {"name", name}, {"role", 43}};
  };
  return Json::array({{{"id", "vertical"},
                       {"class", "ScrollBar"},
                       {"rect", {500, 0, 20, 400}},
                       {"parts",
                        {part(0, 0, 20, 20, "Line up"), part(0, 20, 20, 80, "Page up"),
                         Json{{"rect", {0, 100, 20, 200}}, {"name", "Position"}, {"role", 39}},
                         part(0, 300, 20, 80, "Page down"), part(0, 380, 20, 20, "Line down")}}},
                      {{"id", "horizontal"},
                       {"class", "ScrollBar"},
                       {"rect", {0, 500, 400, 20}},
                       {"parts", {Json{{"rect", {100, 0, 200, 20}}, {"name", "Position"}, {"role", 39}}}}}});
}

TEST(ScrollThumb, DraggingSoundsItsDirectionOnBothKindsOfScrollBar) {
  struct Case {
    const char* label;
    Point from, to;
    const char* sound;
  };
  const Case cases[] = {{"vertical, downwards", {510, 150}, {510, 250}, "ScrollDown"},
                        {"vertical, upwards", {510, 250}, {510, 150}, "ScrollUp"},
                        {"horizontal, to the right", {150, 510}, {250, 510}, "ScrollUp"},
                        {"horizontal, to the left", {250, 510}, {150, 510}, "ScrollDown"}};
  for (const auto& c : cases) {
    ExploreRun r(Desktop(ScrollBars()));
    auto& controls = r.m().controls;
    r.Timeline(Json::array({{{"at", 0}, {"move", {c.from.x, c.from.y}}},
                            {{"at", 100}, {"button_down", "left"}},
                            {{"at", 150}, {"path", {{"to", {c.to.x, c.to.y}}, {"ms", 300}}}}}));
    r.Run(2000);
    EXPECT_TRUE(r.m().clicks.LeftButtonDown) << c.label;
    EXPECT_EQ(controls.LastThumbPos, c.to.x - c.to.y) << c.label;
    // The window's sound, then one direction sound for each reading that found the thumb
    // moved: the first reading with the button held only records the position.
    const auto sounds = r.Sounds();
    ASSERT_GE(sounds.size(), 3u) << c.label;
    EXPECT_EQ(sounds.front(), "NewWindow");
    EXPECT_EQ(std::vector<std::string>(sounds.begin() + 1, sounds.end()),
              std::vector<std::string>(sounds.size() - 1, c.sound))
        << c.label;
    // Released and resting on the thumb: the position is read, nothing sounds.
    const std::size_t heard = sounds.size();
    r.Timeline(Json::array({{{"at", 0}, {"button_up", "left"}}, {{"at", 50}, {"move", {c.to.x, c.to.y + 1}}}}));
    r.Run(500);
    EXPECT_EQ(r.Sounds().size(), heard) << c.label;
    EXPECT_EQ(controls.LastThumbPos, c.to.x - c.to.y - 1) << c.label;
    // "scroll bar" once before the click word and once after it (the click word resets
    // the speech layer's repeat check).
    EXPECT_EQ(r.Spoken(), (std::vector<std::string>{Said("scroll bar"), "Click", Said("scroll bar")})) << c.label;
  }
}

TEST(ScrollThumb, PageAndLineAreasSoundOnlyWithTheButtonAndForgetTheThumb) {
  struct Case {
    Point at;
    const char* name;
    const char* sound;
  };
  const Case cases[] = {{{510, 320}, "Page down", "ScrollDown"},
                        {{510, 390}, "Line down", "ScrollDown"},
                        {{510, 50}, "Page up", "ScrollUp"},
                        {{510, 10}, "Line up", "ScrollUp"}};
  for (const auto& c : cases) {
    for (const bool held : {true, false}) {
      ExploreRun r(Desktop(ScrollBars()));
      r.m().clicks.LeftButtonDown = held;
      r.IdentifyAt({510, 150});
      EXPECT_EQ(r.m().controls.LastThumbPos, 510 - 150);
      r.IdentifyAt(c.at);
      EXPECT_EQ(r.m().controls.LastThumbPos, kNoThumb);
      EXPECT_EQ(r.Spoken(), (std::vector<std::string>{Said("scroll bar"), Said(c.name)}));
      const std::vector<std::string> expected =
          held ? std::vector<std::string>{"NewWindow", c.sound} : std::vector<std::string>{"NewWindow"};
      EXPECT_EQ(r.Sounds(), expected) << c.name << " held " << held;
    }
  }
}

TEST(ScrollThumb, AControlSpokenByItsAccessibleTextForgetsTheThumbOneSpokenByItsWindowTextDoesNot) {
  struct Case {
    const char* between;  // the control visited with the button held, between two thumb readings
    bool forgets;
  };
  for (const Case& c : {Case{"named", true}, Case{"captioned", false}}) {
    Json windows = ScrollBars();
    windows.push_back({{"id", "named"},
                       {"class", "Static"},
                       {"rect", {600, 0, 100, 40}},
                       {"accessible", {{"name", "Ready"}, {"role", 41}}}});
    windows.push_back({{"id", "captioned"},
                       {"class", "Static"},
                       {"text", "Status"},
                       {"rect", {600, 100, 100, 40}},
                       {"accessible", {{"role", 41}}}});
    ExploreRun r(Desktop(windows));
    r.m().clicks.LeftButtonDown = true;
    r.IdentifyAt({510, 150});
    r.IdentifyAt(std::string(c.between) == "named" ? Point{610, 10} : Point{610, 110});
    EXPECT_EQ(r.m().controls.LastThumbPos == kNoThumb, c.forgets) << c.between;
    r.IdentifyAt({510, 250});  // the thumb again, 100 pixels lower
    const std::vector<std::string> sounds = r.Sounds();
    const bool scrolled = std::find(sounds.begin(), sounds.end(), "ScrollDown") != sounds.end();
    EXPECT_EQ(scrolled, !c.forgets) << c.between;
  }
}

}  // namespace
}  // namespace orv::explore_test

namespace orv::explore_test {
namespace {

// A check box of another program: its accessible object says whether it is checked, and a
// click on it while the pointer rests toggles it.
TEST(CheckBoxStates, AreHeardWithTheButtonAndOnceAfterAClickAtRest) {
  ExploreRun r(Desktop(Json::array({{{"id", "box"}, {"class", "Button"}, {"text", "&Remember me"},
                                     {"rect", {100, 100, 120, 20}}, {"control", {{"kind", "check_box"}}}},
                                    {{"id", "mixed"}, {"class", "Button"}, {"text", "All"}, {"rect", {100, 140, 120, 20}},
                                     {"control", {{"kind", "check_box"}, {"checked", "mixed"}}}}})));
  ASSERT_TRUE(r.started);
  r.Timeline(Json::array({{{"at", 0}, {"move", {110, 150}}},
                          {{"at", 300}, {"move", {110, 110}}},
                          {{"at", 2000}, {"click", "left"}},
                          {{"at", 4000}, {"click", "left"}}}));
  r.Run(6000);
  EXPECT_EQ(r.Spoken(), (std::vector<std::string>{Said("All button, partly checked"),
                                                  Said("Remember me button, not checked"), "Click",
                                                  Said("Remember me button, checked"), "Click",
                                                  Said("Remember me button, not checked")}));
}

}  // namespace
}  // namespace orv::explore_test
