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
#include "platform/windows/windows_system.h"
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

// The window's accessibility call comes too late, and then a message too: what the message
// was lent stays lent until the window is done with that message, not only with the call.
TEST(SlowPrograms, AMessageLateAfterALateAccessibilityCallNeverWritesIntoReleasedMemory) {
  Json scene = SlowScene("lv", win::LVM_GETITEMW);
  for (auto& w : scene["windows"]) {
    if (w["id"] == "lv") {
      w["answer_ms"] = 600;
      w["slow_messages"] = Json::array({0, win::LVM_GETITEMW});
    }
  }
  ExploreRun run(scene);
  ASSERT_TRUE(run.started);
  run.IdentifyAt({148, 120});
  ASSERT_EQ(run.desk().Events("accessible_timed_out").size(), 1u);
  ASSERT_EQ(run.desk().Events("message_timed_out").size(), 1u);
  run.IdentifyAt({148, 121});
  run.Run(1000);
  ASSERT_FALSE(run.desk().Events("late_answer").empty());
  EXPECT_TRUE(run.desk().Events("released_block_used").empty());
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

// The silences of the position tones from `fromMs` to `toMs` after start-up, longest first:
// the times between two note-ons, and between either end and the nearest note-on.
std::vector<double> ToneGaps(ExploreRun& run, double fromMs, double toMs) {
  const double ready = static_cast<double>(run.session.readyAt) / 1000.0;
  std::vector<double> times{ready + fromMs};
  for (const auto& m : testing::MidiFrom(run.desk(), 0)) {
    if (m.kind == "note_on" && (m.channel == 13 || m.channel == 14) && m.t >= ready + fromMs && m.t <= ready + toMs) {
      times.push_back(m.t);
    }
  }
  times.push_back(ready + toMs);
  std::vector<double> gaps;
  for (std::size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
  std::sort(gaps.begin(), gaps.end(), std::greater<>());
  return gaps;
}

double LongestToneGap(ExploreRun& run, double fromMs, double toMs) { return ToneGaps(run, fromMs, toMs).front(); }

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
  // wake: the window is waited for once, as long as a message would be, when the pointer
  // first comes onto it, and never again while it hangs.
  const auto gaps = ToneGaps(run, 0, 1500);
  ASSERT_GE(gaps.size(), 2u);
  EXPECT_LT(gaps[0], kMessageWaitMs + 60.0);
  EXPECT_LT(gaps[1], 100.0);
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

// As under Wine, a thread that wakes from a hang makes the pointer seem, for a few
// milliseconds, to pass again where it passed over its windows during the hang; the pointer
// meanwhile rests on another program. Nothing of the woken window is said for those places.
TEST(HungPrograms, WhatThePointerCrossedDuringAHangIsNotSaidWhenTheWindowWakes) {
  Json hung{{"id", "hung"}, {"class", "ListBox"}, {"rect", {100, 100, 300, 200}}, {"pid", 4000},
            {"control", {{"kind", "list_box"}, {"item_height", 40}, {"items", {"Hang apple", "Hang elder", "Hang fig"}}}}};
  Json fruit{{"id", "fruit"}, {"class", "ListBox"}, {"rect", {500, 100, 200, 200}}, {"pid", 3000},
             {"control", {{"kind", "list_box"}, {"item_height", 40}, {"items", {"Apple", "Banana"}}}}};
  Json timeline = Json::array({{{"at", 0}, {"hang", "hung"}, {"ms", 3000}, {"replay_moves", true}},
                               {{"at", 500}, {"move", {200, 120}}},
                               {{"at", 800}, {"move", {200, 160}}},
                               {{"at", 1100}, {"move", {200, 200}}},
                               {{"at", 1500}, {"move", {600, 160}}}});
  ExploreRun run(Desktop(Json::array({hung, fruit}), {{"timeline", timeline}}));
  ASSERT_TRUE(run.started);
  run.Run(4500);
  const auto afterWake = SpokenFrom(run, 3000);
  for (const char* stale : {"Hang apple", "Hang elder", "Hang fig"}) {
    EXPECT_EQ(std::find(afterWake.begin(), afterWake.end(), Said(stale)), afterWake.end()) << stale;
  }
  // The program rests on the fruit once more, and the woken window is read when the pointer
  // really comes back to it.
  run.Timeline(Json::array({{{"at", 0}, {"move", {200, 160}}}}));
  run.Run(500);
  const auto back = SpokenFrom(run, 4500);
  EXPECT_NE(std::find(back.begin(), back.end(), Said("Hang elder")), back.end());
}

// Under Wine the woken thread also hears, late, of the pointer leaving its window, with the
// place it went to: over another program, which the pointer left long ago. Whatever moment
// of the tick that place is reported at, it is not said.
TEST(HungPrograms, WhereThePointerWentWhenItLeftAHungWindowIsNotSaidWhenTheWindowWakes) {
  Json hung{{"id", "hung"}, {"class", "ListBox"}, {"rect", {100, 100, 300, 200}}, {"pid", 4000},
            {"control", {{"kind", "list_box"}, {"item_height", 40}, {"items", {"Hang apple", "Hang elder", "Hang fig"}}}}};
  Json fruit{{"id", "fruit"}, {"class", "ListBox"}, {"rect", {500, 100, 200, 200}}, {"pid", 3000},
             {"control", {{"kind", "list_box"}, {"item_height", 40}, {"items", {"Apple", "Banana"}}}}};
  // Moves over the hung window (more or fewer, so that the replayed places fall at every
  // moment of a tick), to the apple (read meanwhile), back over the hung window, and resting
  // there when it wakes.
  for (int before = 1; before <= 6; ++before) {
    SCOPED_TRACE(before);
    Json timeline = Json::array({{{"at", 0}, {"hang", "hung"}, {"ms", 3000}, {"replay_moves", true}}});
    for (int k = 0; k < before; ++k) timeline.push_back({{"at", 300 + 60 * k}, {"move", {150 + 20 * k, 120}}});
    timeline.push_back({{"at", 800}, {"move", {600, 120}}});
    timeline.push_back({{"at", 1500}, {"move", {200, 160}}});
    timeline.push_back({{"at", 1800}, {"move", {210, 160}}});
    ExploreRun run(Desktop(Json::array({hung, fruit}), {{"timeline", timeline}}));
    ASSERT_TRUE(run.started);
    run.Run(4500);
    const auto duringHang = SpokenFrom(run, 0);
    ASSERT_NE(std::find(duringHang.begin(), duringHang.end(), Said("Apple")), duringHang.end());
    const auto afterWake = SpokenFrom(run, 3000);
    EXPECT_EQ(std::find(afterWake.begin(), afterWake.end(), Said("Apple")), afterWake.end());
    EXPECT_NE(std::find(afterWake.begin(), afterWake.end(), Said("Hang elder")), afterWake.end());
  }
}

// A list box of fruit in a program of its own, beside whatever the test puts on the left.
Json FruitBox() {
  return {{"id", "fruit"}, {"class", "ListBox"}, {"rect", {500, 100, 200, 200}}, {"pid", 3000},
          {"control", {{"kind", "list_box"}, {"item_height", 40}, {"items", {"Apple", "Banana"}}}}};
}

// The pointer rests, the timer sleeps, and then the pointer moves where no hook hears it: put
// there by another program (a screen reader's mouse routing), or, as under Wine, onto a
// window whose thread hangs. The first tone, and the entry's name where the window answers,
// come within 100 ms all the same, on Windows (which announces every cursor move) and under
// Wine (which announces none).
TEST(RestingPrograms, AMoveNoHookHearsIsHeardWithin100Ms) {
  Json hung{{"id", "hung"}, {"class", "ListBox"}, {"rect", {100, 100, 300, 200}}, {"pid", 4000},
            {"control", {{"kind", "list_box"}, {"item_height", 40}, {"items", {"One", "Two", "Three"}}}}};
  struct Case {
    const char* what;
    bool wine;
    Json move;           // 6017 ms after start-up, 5.7 s into the rest
    const char* said;    // nullptr: the hung window answers nothing
  };
  const Case cases[] = {
      {"another program's SetCursorPos, Windows", false, {{"set_cursor", {600, 160}}}, "Banana"},
      {"another program's SetCursorPos, Wine", true, {{"set_cursor", {600, 160}}}, "Banana"},
      {"onto a hung window, Wine", true, {{"move", {200, 160}}}, nullptr},
      {"onto a hung window, Windows", false, {{"move", {200, 160}}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json move = c.move;
    move["at"] = 6017;
    Json timeline = Json::array({{{"at", 0}, {"hang", "hung"}, {"ms", 20000}}, {{"at", 300}, {"move", {750, 500}}}, move});
    ExploreRun run(Desktop(Json::array({hung, FruitBox()}), {{"timeline", timeline}, {"wine_input", c.wine}}));
    ASSERT_TRUE(run.started);
    run.Run(6016);
    ASSERT_TRUE(run.desk().timerPaused) << "the program did not rest";
    run.Run(1000);
    const double ready = static_cast<double>(run.session.readyAt) / 1000.0;
    const double moved = ready + 6017;
    double tone = -1;
    for (const auto& m : testing::MidiFrom(run.desk(), 0)) {
      if (m.kind == "note_on" && (m.channel == 13 || m.channel == 14) && m.t >= moved) {
        tone = m.t - moved;
        break;
      }
    }
    ASSERT_GE(tone, 0) << "no tone after the move";
    EXPECT_LT(tone, 100.0);
    if (c.said) {
      double speech = -1;
      for (const auto& e : run.desk().Events("speech")) {
        if (e.value("call", std::string()) == "Speak" && e.value("t", 0.0) >= moved &&
            e.value("text", std::string()) == Said(c.said)) {
          speech = e.value("t", 0.0) - moved;
          break;
        }
      }
      ASSERT_GE(speech, 0) << c.said << " was not said";
      EXPECT_LT(speech, 100.0);
    }
  }
}

TEST(LyingPrograms, AControlWhoseTextAnswerLiesStopsNeitherTheTonesNorTheReading) {
  // The button says it wrote 2^31-1 characters into any buffer; the system's accessibility
  // code would walk that far through its own buffer.
  Json liar{{"id", "liar"}, {"class", "Button"}, {"text", "Liar"}, {"rect", {100, 100, 300, 200}},
            {"pid", 4100}, {"text_answer", 2147483647}, {"control", {{"kind", "button"}}}};
  Json timeline = Json::array();
  Sweep(timeline, 0, 1000, 150);
  timeline.push_back({{"at", 1000}, {"move", {600, 120}}});
  timeline.push_back({{"at", 1500}, {"move", {200, 150}}});  // back onto it
  timeline.push_back({{"at", 2000}, {"move", {600, 160}}});
  ExploreRun run(Desktop(Json::array({liar, FruitBox()}), {{"timeline", timeline}}));
  ASSERT_TRUE(run.started);
  EXPECT_TRUE(run.session.RunFor(2500)) << run.session.endReason.value_or("");
  EXPECT_TRUE(run.desk().Events("accessibility_fault").empty());
  EXPECT_LT(LongestToneGap(run, 0, 1000), 100.0);
  const auto said = SpokenFrom(run, 1000);
  EXPECT_NE(std::find(said.begin(), said.end(), Said("Apple")), said.end());
  EXPECT_NE(std::find(said.begin(), said.end(), Said("Banana")), said.end());
}

TEST(SlowPrograms, AProgramThatAnswersLateButInTimeIsRead) {
  struct Case {
    const char* what;
    double answerMs;
    Json slowMessages;  // 0 stands for the accessibility calls
  };
  for (const Case& c : {Case{"every message and accessibility call in 100 ms", 100, Json::array()},
                        Case{"an accessibility call beyond the wait, messages at once", 600, Json::array({0})}}) {
    SCOPED_TRACE(c.what);
    Json busy = FruitBox();
    busy["answer_ms"] = c.answerMs;
    if (!c.slowMessages.empty()) busy["slow_messages"] = c.slowMessages;
    ExploreRun run(Desktop(Json::array({busy})));
    ASSERT_TRUE(run.started);
    run.IdentifyAt({600, 120});
    EXPECT_EQ(run.Spoken(), std::vector<std::string>{Said("Apple")});
    EXPECT_TRUE(run.m().os.reading.Answering(run.hwnd("fruit")));
  }
}

TEST(SlowPrograms, AccessibilityCallsLeftBehindByStuckProgramsSilenceNoOtherProgram) {
  // Four programs whose accessibility code never comes back (their windows answer messages):
  // each leaves a call behind, and then no worker is free.
  Json windows = Json::array();
  for (int i = 0; i < kMaxAccessibleCallsLeftBehind; ++i) {
    windows.push_back({{"id", "stuck" + std::to_string(i)}, {"class", "Static"}, {"text", "Stuck"},
                       {"rect", {20 + 100 * i, 400, 80, 80}}, {"pid", 5000 + i}, {"answer_ms", 600000},
                       {"slow_messages", {0}}});
  }
  windows.push_back(FruitBox());
  windows.push_back({{"id", "ok"}, {"class", "Button"}, {"text", "&Fine"}, {"rect", {500, 320, 100, 40}},
                     {"pid", 3000}, {"control", {{"kind", "button"}}}});
  ExploreRun run(Desktop(windows));
  ASSERT_TRUE(run.started);
  for (int i = 0; i < kMaxAccessibleCallsLeftBehind; ++i) run.IdentifyAt({50 + 100 * i, 440});
  ASSERT_EQ(run.desk().Events("accessible_timed_out").size(), static_cast<std::size_t>(kMaxAccessibleCallsLeftBehind));
  run.desk().transcript.clear();
  run.IdentifyAt({600, 120});
  run.IdentifyAt({550, 340});
  EXPECT_FALSE(run.desk().Events("accessible_no_worker").empty()) << "a worker was free after all";
  EXPECT_EQ(run.Spoken(), (std::vector<std::string>{Said("Apple"), Said("Fine")}));
  EXPECT_TRUE(run.m().os.reading.Answering(run.hwnd("fruit")));
  EXPECT_TRUE(run.m().os.reading.Answering(run.hwnd("ok")));
}

}  // namespace
}  // namespace orv
