// Programs that answer late or not at all. A window that is still working on a message when
// the program stops waiting finishes it later and writes through the message's pointers then;
// a window whose thread hangs answers nothing, accessibility calls included, until it wakes.
// The audio mouse keeps its tones and the rest of the screen, never hands a slow window
// memory it has given back, and says nothing stale when the window wakes.
#include <gtest/gtest.h>

#include <algorithm>

#include "explore_fixture.h"
#include "midi_transcript.h"
#include "platform/windows/win_constants.h"
#include "text/text.h"

namespace orv {
namespace {

using explore_test::Desktop;
using explore_test::ExploreRun;
using explore_test::Said;
using sim::Json;

// A list view with two icons and a rich edit, each in a program of its own; `slow` names
// the one whose thread takes 400 ms over `message` (the sender waits 250 ms).
Json SlowScene(const std::string& slow, std::uint32_t message) {
  Json view{{"id", "lv"}, {"class", "SysListView32"}, {"rect", {100, 100, 300, 120}}, {"pid", 3000},
            {"control", {{"kind", "list_view"}, {"items", {"Report", "Letter"}}}}};
  Json rich{{"id", "re"}, {"class", "RichEdit20W"}, {"text", "Dear Sam\r\nThe meeting is at noon"},
            {"rect", {100, 300, 300, 100}}, {"pid", 3500}, {"control", {{"kind", "rich_edit"}}}};
  Json calm{{"id", "calm"}, {"class", "Static"}, {"text", "Calm"}, {"rect", {500, 300, 100, 40}}, {"pid", 3900}};
  for (Json* w : {&view, &rich}) {
    if ((*w)["id"] == slow) {
      (*w)["answer_ms"] = 400;
      (*w)["slow_messages"] = Json::array({message});
    }
  }
  return Desktop(Json::array({view, rich, calm}));
}

TEST(SlowPrograms, AWindowThatAnswersLateNeverWritesIntoReleasedMemory) {
  struct Case {
    const char* what;
    const char* window;
    std::uint32_t message;
    Point at;  // over the first icon, or over a letter of the rich edit's second line
  };
  for (const Case& c : {Case{"the item's text", "lv", win::LVM_GETITEMW, {148, 120}},
                        Case{"the hit test", "lv", win::LVM_HITTEST, {148, 120}},
                        Case{"the rich edit's character", "re", win::EM_CHARFROMPOS, {130, 325}}}) {
    SCOPED_TRACE(c.what);
    ExploreRun run(SlowScene(c.window, c.message));
    ASSERT_TRUE(run.started);
    run.IdentifyAt(c.at);
    // One wait for the slow window, not one for every message of the reading.
    EXPECT_EQ(run.desk().Events("message_timed_out").size(), 1u);
    run.Run(1000);  // the window finishes the message it was left with
    ASSERT_FALSE(run.desk().Events("late_answer").empty()) << "the window never worked on the message";
    EXPECT_TRUE(run.desk().Events("released_block_used").empty());
    // Once it has answered, what it was lent goes back.
    run.IdentifyAt({550, 320});
    EXPECT_TRUE(run.desk().blocks.empty()) << run.desk().blocks.size() << " blocks still lent";
  }
}

// The user rests with the pointer on the slow window: what it was lent goes back once it has
// answered, without waiting for the next move.
TEST(SlowPrograms, WhatALateWindowWasLentGoesBackWhileThePointerRests) {
  ExploreRun run(SlowScene("lv", win::LVM_GETITEMW));
  ASSERT_TRUE(run.started);
  run.IdentifyAt({148, 120});
  ASSERT_EQ(run.desk().Events("message_timed_out").size(), 1u);
  EXPECT_FALSE(run.desk().blocks.empty()) << "nothing was kept for the late answer";
  // The pointer stays where it is: the settling ticks ask the window again (each waits for
  // it), then the rest begins while its last late answer is still due.
  run.Run(8000);
  ASSERT_FALSE(run.desk().Events("late_answer").empty());
  EXPECT_TRUE(run.desk().Events("released_block_used").empty());
  EXPECT_TRUE(run.desk().blocks.empty()) << run.desk().blocks.size() << " blocks still lent at rest";
}

// The pointer sweeping a row of a window, a jump every 30 ms from one tone cell to the next
// and back (cells are 40 pixels wide on this 800-pixel screen).
void Sweep(Json& timeline, double fromMs, double toMs, std::int32_t y) {
  static const std::int32_t xs[] = {120, 170, 220, 270, 320, 370, 320, 270, 220, 170};
  int k = 0;
  for (double t = fromMs; t < toMs; t += 30, ++k) {
    timeline.push_back({{"at", t}, {"move", {xs[k % 10], y}}});
  }
}

// The longest silence of the position tones from `fromMs` to `toMs` after start-up: the
// longest time between two note-ons, or between either end and the nearest note-on.
double LongestToneGap(ExploreRun& run, double fromMs, double toMs) {
  const double ready = static_cast<double>(run.session.readyAt) / 1000.0;
  std::vector<double> times{ready + fromMs};
  for (const auto& m : testing::MidiFrom(run.desk(), 0)) {
    if (m.kind == "note_on" && (m.channel == 13 || m.channel == 14) && m.t >= ready + fromMs && m.t <= ready + toMs) {
      times.push_back(m.t);
    }
  }
  times.push_back(ready + toMs);
  double longest = 0;
  for (std::size_t i = 1; i < times.size(); ++i) longest = std::max(longest, times[i] - times[i - 1]);
  return longest;
}

// The texts spoken from `fromMs` after start-up on.
std::vector<std::string> SpokenFrom(ExploreRun& run, double fromMs) {
  const double ready = static_cast<double>(run.session.readyAt) / 1000.0;
  std::vector<std::string> out;
  for (const auto& e : run.desk().Events("speech")) {
    if (e.value("call", std::string()) != "Speak" || e.value("t", 0.0) < ready + fromMs) continue;
    const auto said = e.value("text", std::string());
    if (!text::IsBlank(said)) out.push_back(said);
  }
  return out;
}

TEST(HungPrograms, AHungWindowSilencesNeitherTheTonesNorTheRestOfTheScreen) {
  // "hung" stops answering for 6 s from the start; the pointer sweeps its first row, visits
  // the apple of another program, then sweeps the hung window's second row until after it
  // has woken.
  Json hung{{"id", "hung"}, {"class", "ListBox"}, {"rect", {100, 100, 300, 200}}, {"pid", 4000},
            {"control", {{"kind", "list_box"}, {"item_height", 40}, {"items", {"One", "Two", "Three"}}}}};
  Json fruit{{"id", "fruit"}, {"class", "ListBox"}, {"rect", {500, 100, 200, 200}}, {"pid", 3000},
             {"control", {{"kind", "list_box"}, {"item_height", 40}, {"items", {"Apple", "Banana"}}}}};
  Json timeline = Json::array({{{"at", 0}, {"hang", "hung"}, {"ms", 6000}}});
  Sweep(timeline, 0, 1500, 120);
  timeline.push_back({{"at", 1500}, {"move", {600, 120}}});
  Sweep(timeline, 2500, 7000, 160);
  ExploreRun run(Desktop(Json::array({hung, fruit}), {{"timeline", timeline}}));
  ASSERT_TRUE(run.started);
  run.Run(7500);

  // The tones go on while the pointer moves over the hung window, before and after its
  // wake.
  EXPECT_LT(LongestToneGap(run, 0, 1500), 100.0);
  EXPECT_LT(LongestToneGap(run, 2500, 7000), 100.0);
  // The rest of the screen is read while the window hangs.
  const auto duringHang = SpokenFrom(run, 0);
  const auto apple = std::find(duringHang.begin(), duringHang.end(), Said("Apple"));
  ASSERT_NE(apple, duringHang.end()) << "the other program was not read while the window hung";
  // Once awake the window is read again, and only what lies under the pointer then is said:
  // never the first row, never the apple the pointer left long before.
  const auto afterWake = SpokenFrom(run, 6000);
  EXPECT_NE(std::find(afterWake.begin(), afterWake.end(), Said("Two")), afterWake.end());
  for (const auto& said : afterWake) {
    EXPECT_NE(said, Said("One"));
    EXPECT_NE(said, Said("Apple"));
  }
  EXPECT_EQ(run.desk().accessibleObjectsAlive, 0);
  EXPECT_TRUE(run.desk().blocks.empty());
}

}  // namespace
}  // namespace orv
