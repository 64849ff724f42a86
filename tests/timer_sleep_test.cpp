// The poll timer sleeps at rest: once the pointer rests with its tones stopped and nothing
// is left to say or to stop, no tick comes until an input that can end the rest. Nothing
// heard changes: the same runs with a timer that never sleeps give the same transcript.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "midi_transcript.h"
#include "scenario/runner.h"

namespace orv {
namespace {

using sim::Json;
using testing::QuietRun;
using testing::TickTimes;

Json Demo() {
  std::ifstream in(std::string(ORVELLA_SOURCE_DIR) + "/scenarios/demo.json");
  return Json::parse(in, nullptr, true, true);
}

// The demo's desktop, acting at rest in every way that can end a rest. Its list box
// "groceries" has 12-pixel rows from (220, 230); the Save button lies at (220, 360).
Json ActsAtRest() {
  Json run = Demo();
  run["timeline"] = Json::parse(R"([
    {"at": 300, "move": [230, 236]},
    {"at": 1000, "key_down": "ctrl"}, {"at": 1100, "key_up": "ctrl"},
    {"at": 1500, "key_down": "shift"}, {"at": 1600, "key_down": "ctrl"},
    {"at": 1700, "key_up": "ctrl"}, {"at": 1800, "key_up": "shift"},
    {"at": 2500, "click": "left"},
    {"at": 3500, "click": "left", "double": true},
    {"at": 4500, "click": "right"},
    {"at": 5500, "path": {"to": [230, 250], "ms": 7000}},
    {"at": 13000, "button_down": "left"}, {"at": 14000, "button_up": "left"},
    {"at": 15000, "key_down": "shift"}, {"at": 15100, "move": [230, 262]}, {"at": 15600, "key_up": "shift"},
    {"at": 16500, "command": "mnuMidiOnOff"}, {"at": 17000, "move": [230, 274]},
    {"at": 17500, "command": "mnuMidiOnOff"}, {"at": 18000, "move": [230, 286]},
    {"at": 19000, "command": "cmdMouseInstrumentPreset"},
    {"at": 20000, "move": [240, 370]}, {"at": 20200, "key_down": "ctrl"}, {"at": 20300, "key_up": "ctrl"},
    {"at": 21000, "shortcut": "F12"}
  ])");
  run["dialogs"] = Json::parse(R"([{"input": "3"}])");
  run["end_ms"] = 22500;
  return run;
}

std::vector<Json> WithoutTicks(const std::vector<Json>& transcript) {
  std::vector<Json> out;
  for (const auto& e : transcript) {
    if (e.value("ev", std::string()) != "tick") out.push_back(e);
  }
  return out;
}

std::size_t CountTicks(const std::vector<Json>& transcript) {
  return transcript.size() - WithoutTicks(transcript).size();
}

TEST(TimerSleep, EverythingHeardStaysTheSameAsWithATimerThatNeverSleeps) {
  Json noMidi = ActsAtRest();
  noMidi["midi"] = {{"devices", 1}, {"open_result", 4}};
  noMidi["dialogs"] = Json::parse(R"([{"answer": "yes"}])");
  // The acts before the MIDI commands (which would ask the question again), and Ctrl, which
  // keeps working while the pointer rests.
  Json acts = Json::array();
  for (const auto& e : noMidi["timeline"]) {
    if (e["at"].get<double>() < 16000) acts.push_back(e);
  }
  acts.push_back({{"at", 16500}, {"key_down", "ctrl"}});
  acts.push_back({{"at", 16600}, {"key_up", "ctrl"}});
  noMidi["timeline"] = acts;
  noMidi["end_ms"] = 18000;
  struct Case {
    const char* name;
    Json scenario;
    bool sleeps;
  };
  for (const Case& c : {Case{"the demo", Demo(), true}, Case{"acting at rest", ActsAtRest(), true},
                        Case{"MIDI closed: the rest never completes", noMidi, false}}) {
    SCOPED_TRACE(c.name);
    Json neverSleeps = c.scenario;
    neverSleeps["timer_sleeps"] = false;
    const auto asleep = sim::RunScenario(c.scenario, {}, true);
    const auto awake = sim::RunScenario(neverSleeps, {}, true);
    ASSERT_GT(awake.size(), 100u);
    EXPECT_EQ(WithoutTicks(asleep), WithoutTicks(awake));
    if (c.sleeps) {
      EXPECT_LT(CountTicks(asleep) * 10, CountTicks(awake) * 9) << CountTicks(asleep) << " of " << CountTicks(awake);
    } else {
      EXPECT_EQ(CountTicks(asleep), CountTicks(awake));
    }
  }
}

// A started run with the pointer resting at (100, 100) from 10 ms after start-up, so that
// the timer sleeps from the 11th still tick on; then the timeline.
class Resting {
 public:
  explicit Resting(Json timeline, Json extra = Json::object()) {
    Json all = Json::array({{{"at", 10}, {"move", {100, 100}}}});
    for (auto& e : timeline) all.push_back(e);
    session = std::make_unique<sim::SimSession>(QuietRun(sim::LayOver({{"record_ticks", true}, {"timeline", all}}, extra)));
    started = session->Start();
  }
  // Virtual milliseconds of the ticks from `from` on (counted from start-up's end) to `to`.
  std::vector<double> TicksBetween(double from, double to) {
    std::vector<double> out;
    const double ready = static_cast<double>(session->readyAt) / 1000.0;
    for (double t : TickTimes(session->desk(), 0)) {
      if (t - ready >= from && t - ready < to) out.push_back(t - ready);
    }
    return out;
  }
  std::unique_ptr<sim::SimSession> session;
  bool started = false;
};

TEST(TimerSleep, TheRestTicksElevenTimesThenTheTimerSleeps) {
  Resting r(Json::array());
  ASSERT_TRUE(r.started);
  ASSERT_TRUE(r.session->RunFor(5000));
  const auto ticks = r.TicksBetween(10, 5000);
  // The movement tick, eleven still ticks, then one look every two seconds of sleep (within
  // an interval of its time: the timer keeps its cadence).
  ASSERT_EQ(ticks.size(), 14u);
  EXPECT_LT(ticks[11], 10 + 12 * 30.0);
  EXPECT_NEAR(ticks[12] - ticks[11], 2000, 30);
  EXPECT_NEAR(ticks[13] - ticks[12], 2010, 30);
  EXPECT_TRUE(r.session->desk().timerPaused);
  EXPECT_TRUE(r.session->mouse().Timer1Enabled());
  EXPECT_FALSE(r.session->mouse().PointerActive);
}

TEST(TimerSleep, EachInputThatCanEndTheRestWakesTheTimerWithinOneInterval) {
  struct Case {
    const char* name;
    Json timeline;  // the waking input at 2000 ms
  };
  const Case cases[] = {
      {"a one-pixel move", Json::parse(R"([{"at": 2000, "move": [101, 100]}])")},
      {"a path that creeps", Json::parse(R"([{"at": 1500, "path": {"to": [101, 100], "ms": 1000}}])")},
      {"Ctrl pressed", Json::parse(R"([{"at": 2000, "key_down": "ctrl"}])")},
      {"Shift pressed", Json::parse(R"([{"at": 2000, "key_down": "shift"}])")},
      {"the left button", Json::parse(R"([{"at": 2000, "button_down": "left"}])")},
      {"a right click", Json::parse(R"([{"at": 2000, "click": "right"}])")},
      {"a command", Json::parse(R"([{"at": 2000, "command": "mnuFileMinimize"}])")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Resting r(c.timeline);
    ASSERT_TRUE(r.started);
    ASSERT_TRUE(r.session->RunFor(1999));
    EXPECT_TRUE(r.session->desk().timerPaused);
    ASSERT_TRUE(r.session->RunFor(2031));
    const auto woken = r.TicksBetween(1600, 2031);
    ASSERT_EQ(woken.size(), 1u);
    EXPECT_GE(woken[0], 2000);
    // Then at the timer's cadence for as long as there is something to do.
    ASSERT_TRUE(r.session->RunFor(3000));
    const auto after = r.TicksBetween(2000, 3000);
    for (std::size_t i = 1; i < after.size(); ++i) EXPECT_NEAR(after[i] - after[i - 1], 30.0, 1.01) << i;
  }
}

TEST(TimerSleep, TheTimerStaysAwakeWhileAnythingIsLeftToDo) {
  struct Case {
    const char* name;
    Json timeline;
    Json extra;
    int minimumTicks;  // between 500 and 2000 ms
  };
  const Case cases[] = {
      // The rest never completes: the Ctrl shortcut keeps working.
      {"MIDI closed", Json::array(),
       {{"midi", {{"devices", 1}, {"open_result", 4}}}, {"dialogs", Json::parse(R"([{"answer": "yes"}])")}}, 49},
      {"the left button held", Json::parse(R"([{"at": 400, "button_down": "left"}])"), Json::object(), 49},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Resting r(c.timeline, c.extra);
    ASSERT_TRUE(r.started);
    ASSERT_TRUE(r.session->RunFor(2000));
    EXPECT_GE(static_cast<int>(r.TicksBetween(500, 2000).size()), c.minimumTicks);
    EXPECT_FALSE(r.session->desk().timerPaused);
  }
}

TEST(TimerSleep, AClickWordWaitingOrAnEventSoundKeepsTheTimerAwakeUntilItIsDone) {
  // A click at rest: the word is said more than 0.2 s later by the last tick before the
  // timer sleeps again.
  Resting click(Json::parse(R"([{"at": 2000, "click": "right"}])"));
  ASSERT_TRUE(click.started);
  ASSERT_TRUE(click.session->RunFor(3000));
  const auto spoken = click.session->Events("speech");
  ASSERT_FALSE(spoken.empty());
  EXPECT_EQ(spoken.back()["text"], "Right Click");
  const double said = spoken.back()["t"].get<double>() - static_cast<double>(click.session->readyAt) / 1000.0;
  EXPECT_GT(said, 2200);
  const auto ticks = click.TicksBetween(2000, 3000);
  ASSERT_FALSE(ticks.empty());
  EXPECT_NEAR(ticks.back(), said, 1.0);
  EXPECT_TRUE(click.session->desk().timerPaused);

  // A button shows under the resting pointer just before the 10th still tick: that tick
  // finds a new window and strikes "NewWindow", which ends at its third tick, one tick
  // after the 11th still tick stopped the tones. The timer sleeps only after that.
  Resting sound(Json::array(),
                {{"windows", Json::parse(R"([{"id": "ok", "class": "Button", "text": "OK", "rect": [80, 80, 40, 40],
                                               "visible": false}])")}});
  ASSERT_TRUE(sound.started);
  ASSERT_TRUE(sound.session->RunFor(200));
  auto& desk = sound.session->desk();
  const double ready = static_cast<double>(sound.session->readyAt) / 1000.0;
  const double moved = sound.TicksBetween(10, 200).at(0);
  desk.Schedule({static_cast<sim::Micros>((ready + moved + 290) * 1000), 0, "update", 0, "ok", {{"visible", true}}});
  const std::size_t mark = desk.transcript.size();
  ASSERT_TRUE(sound.session->RunFor(2000));
  const auto ch12 = testing::MidiFrom(desk, mark, 12);
  ASSERT_EQ(ch12.size(), 3u);  // program, note on, note off
  EXPECT_EQ(ch12[1].kind, "note_on");
  EXPECT_EQ(ch12[1].t - ready, moved + 300);
  EXPECT_EQ(ch12[2].kind, "note_off");
  EXPECT_EQ(ch12[2].t - ready, moved + 390);
  const auto ticks2 = sound.TicksBetween(10, 2000);
  ASSERT_FALSE(ticks2.empty());
  EXPECT_EQ(ticks2.back(), moved + 390);
  EXPECT_TRUE(desk.timerPaused);
}

TEST(TimerSleep, SwitchingTheTimerOffOrOnAgainEndsTheSleep) {
  Resting r(Json::array());
  ASSERT_TRUE(r.started);
  ASSERT_TRUE(r.session->RunFor(1000));
  ASSERT_TRUE(r.session->desk().timerPaused);
  auto& m = r.session->mouse();
  m.SetTimer1(true);  // a running timer is not restarted: it sleeps on
  EXPECT_TRUE(r.session->desk().timerPaused);
  m.SetTimer1(false);
  EXPECT_FALSE(r.session->desk().timerPaused);
  m.SetTimer1(true);
  ASSERT_TRUE(r.session->RunFor(1100));
  EXPECT_FALSE(r.TicksBetween(1000, 1100).empty());
}

}  // namespace
}  // namespace orv
