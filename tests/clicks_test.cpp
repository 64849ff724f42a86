// Mouse clicks anywhere on the screen, announced as words 0.2 s after they happen.
#include "explore/clicks.h"

#include "explore_fixture.h"
#include "platform/windows/win_constants.h"

namespace orv::explore_test {
namespace {

struct Announcement {
  std::string text;
  int flags;
  double t;
};
// What the engine was asked to say, with its flags (3: at once, 2: said to the end).
std::vector<Announcement> Announcements(const ExploreRun& r) {
  std::vector<Announcement> out;
  for (const auto& e : r.session.Events("speech")) {
    if (e.value("call", std::string()) != "Speak" || e.value("text", std::string()) == " ") continue;
    out.push_back({e.value("text", std::string()), e.value("flags", -1), e.value("t", 0.0)});
  }
  return out;
}
double FirstHookTime(const ExploreRun& r) {
  const auto hooks = r.session.Events("hook");
  return hooks.empty() ? -1 : hooks.front().value("t", 0.0);
}

TEST(ClickHook, RecordsTheWordAndTheLeftButtonAndSkipsARepeatedMessage) {
  ExploreRun r(Desktop(Json::array()));
  auto& c = r.m().clicks;
  using enum MouseButton;
  using enum ButtonAction;
  struct Step {
    ButtonEvent event;
    const char* clickText;  // after the event; "-" when it is left as it was
    bool leftDown;
  };
  const Step steps[] = {
      {{Left, Down}, "Click", true},
      {{Left, Down}, "-", true},  // the same event twice: the second changes nothing
      {{Left, Up}, "-", false},
      {{Left, Double}, "DoubleClick", false},
      {{Right, Down}, "Right Click", false},
      {{Right, Up}, "-", false},
      {{Right, Double}, "Right DoubleClick", false},
      {{Middle, Down}, "Middle Click", false},
      {{Middle, Up}, "-", false},
      {{Middle, Double}, "Middle DoubleClick", false},
      {{Left, Down}, "Click", true},
  };
  const std::string unchanged = "-";
  int n = 0;
  for (const auto& s : steps) {
    c.ClickText = unchanged;
    c.OnButtonEvent(s.event);
    EXPECT_EQ(c.ClickText, s.clickText) << "step " << n;
    EXPECT_EQ(c.LeftButtonDown, s.leftDown) << "step " << n;
    EXPECT_EQ(c.LastButtonEvent, s.event);
    ++n;
  }
}

TEST(ClickAnnouncement, EachKindOfClickIsSaidOnceAfterItsWait) {
  struct Case {
    const char* button;
    bool dbl;
    std::string word;
    int flags;
  };
  const Case cases[] = {{"left", false, "Click", 3},
                        {"left", true, "DoubleClick", 2},
                        {"right", false, "Right Click", 3},
                        {"right", true, "Right DoubleClick", 3},
                        {"middle", false, "Middle Click", 3},
                        {"middle", true, "Middle DoubleClick", 3}};
  for (const auto& c : cases) {
    ExploreRun r(Desktop(Json::array()));
    r.Timeline(Json::array({{{"at", 100}, {"click", c.button}, {"double", c.dbl}}}));
    r.Run(1500);
    const auto said = Announcements(r);
    ASSERT_EQ(said.size(), 1u) << c.word;
    EXPECT_EQ(said[0].text, c.word);
    EXPECT_EQ(said[0].flags, c.flags) << c.word;
    EXPECT_EQ(r.m().clicks.ClickText, "");
    EXPECT_EQ(r.m().clicks.PendingClick, "");
  }
}

TEST(ClickAnnouncement, ASingleClickIsSaidAtTheFirstTickMoreThanAFifthOfASecondAfterItWasSeen) {
  ExploreRun r(Desktop(Json::array()));
  r.Timeline(Json::array({{{"at", 100}, {"click", "left"}}}));
  r.Run(1000);
  const auto said = Announcements(r);
  ASSERT_EQ(said.size(), 1u);
  const double delay = said[0].t - FirstHookTime(r);
  // Seen at the next tick (within 30 ms), said at the eighth tick after that.
  EXPECT_GT(delay, 200.0);
  EXPECT_LE(delay, 241.0);
}

TEST(ClickAnnouncement, TwoClicksAreTwoWordsOnlyWhenTheFirstWasSaidBeforeTheSecond) {
  for (const int apart : {150, 400}) {
    ExploreRun r(Desktop(Json::array()));
    r.Timeline(Json::array({{{"at", 0}, {"click", "left"}}, {{"at", apart}, {"click", "left"}}}));
    r.Run(1500);
    const std::size_t expected = apart < 200 ? 1 : 2;
    EXPECT_EQ(Announcements(r).size(), expected) << apart;
  }
}

TEST(ClickAnnouncement, AClickDuringADialogIsDroppedAndTheNextDoubleClickIsOneWord) {
  ExploreRun r(Desktop(Json::array(), {{"dialogs", {{{"input", "5"}, {"after_ms", 1000}}}}}));
  r.Timeline(Json::array({{{"at", 0}, {"click", "left"}}}));
  r.Run(60);  // a tick has seen the click; its wait runs
  ASSERT_EQ(r.m().clicks.PendingClick, "Click");
  r.Timeline(Json::array({{{"at", 300}, {"click", "right"}}}));  // while the box is open
  r.m().prompts.SpokenInputBox("Speed?", "Voice", std::string("5"));
  r.desk().transcript.clear();
  r.Timeline(Json::array({{{"at", 100}, {"click", "left"}, {"double", true}}}));
  r.Run(1500);
  const auto said = Announcements(r);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].text, "DoubleClick");
}

TEST(ClickAnnouncement, AClickAcrossMidnightIsSaidAtTheNextTick) {
  ExploreRun r(Desktop(Json::array()));
  // The clock strikes midnight 50 ms from now.
  r.desk().startTimeOfDay = 86400.0 - 0.05 - static_cast<double>(r.desk().now()) / 1e6;
  r.Timeline(Json::array({{{"at", 0}, {"click", "left"}}}));
  r.Run(1000);
  const auto said = Announcements(r);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_LT(said[0].t - FirstHookTime(r), 100.0);
}

// The speech wait of the second engine lets ticks through; the word must not be taken up
// again by them.
TEST(ClickAnnouncement, ADoubleClickIsSaidOnceWhileTheOtherEngineWaits) {
  ExploreRun r(Desktop(Json::array(), {{"speech", {{"sapi5", false}, {"sapi4", true}}}}));
  ASSERT_TRUE(r.started);
  r.Timeline(Json::array({{{"at", 100}, {"click", "left"}, {"double", true}},
                          {{"at", 2500}, {"click", "right"}}}));
  r.Run(4000);
  const auto said = Announcements(r);
  std::vector<std::string> words;
  for (const auto& a : said) words.push_back(a.text);
  EXPECT_EQ(words, (std::vector<std::string>{"DoubleClick", "Right Click"}));
}

}  // namespace
}  // namespace orv::explore_test
