// The cost of one poll tick on the simulated desktop.
//
// The figure is the time spent per tick in the program itself plus the simulated
// desktop's answers (which are cheap lookups) and its recording of the MIDI messages.
// Compare runs as ratios on one machine: the moving tick against the resting tick.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "platform/sim/runner.h"

namespace {

using orv::sim::Json;

// A desktop with nested windows: a top-level window holding a panel holding controls.
Json Scene() {
  Json controls = Json::array();
  for (int i = 0; i < 8; ++i) {
    controls.push_back({{"id", "button" + std::to_string(i)},
                        {"class", "Button"},
                        {"text", "&Button " + std::to_string(i)},
                        {"client_rect", {10 + 90 * i, 10, 80, 30}}});
  }
  return Json{{"screen", {{"width", 800}, {"height", 600}}},
              {"files", {{"cwd", {{"DidWarn.flg", "Been there done that.\r\n"}}}}},
              {"windows",
               {{{"id", "app"},
                 {"class", "Notepad"},
                 {"text", "Untitled - Notepad"},
                 {"rect", {0, 0, 800, 600}},
                 {"children", {{{"id", "panel"}, {"class", "#32770"}, {"client_rect", {0, 0, 800, 600}},
                                {"children", controls}}}}}}}};
}

// Counts the note-ons the device accepted since the last call and forgets the recorded
// events, so that a long benchmark does not keep millions of them.
std::int64_t TakeNoteOns(orv::sim::SimDesktop& desk) {
  std::int64_t n = 0;
  for (const auto& e : desk.transcript) {
    if (e.value("ev", std::string()) == "midi" && e.value("kind", std::string()) == "note_on") ++n;
  }
  desk.transcript.clear();
  return n;
}

void BM_MovingTick(benchmark::State& state) {
  orv::sim::SimSession session(Scene());
  if (!session.Start()) {
    state.SkipWithError("start-up ended the process");
    return;
  }
  auto& desk = session.desk();
  auto& mouse = session.mouse();
  // Two-tone chromatic: every cell has its own pair of notes.
  mouse.melody.MelodyFormat = 0;
  mouse.melody.HorizontalVolume = 80;
  mouse.melody.VerticalVolume = 60;
  TakeNoteOns(desk);
  std::int64_t noteOns = 0;
  int cell = 0;
  for (auto _ : state) {
    // Each tick the pointer is one cell further along a diagonal sweep, so both tones are
    // re-struck on every tick: a note-off, a program change and a note-on per channel.
    cell = (cell + 1) % 20;
    desk.MovePointer(desk.now(), orv::Point{20 + 40 * cell, 585 - 30 * cell});
    mouse.Timer1_Timer();
    desk.Advance(30000);
    noteOns += TakeNoteOns(desk);
  }
  if (noteOns < 2 * static_cast<std::int64_t>(state.iterations())) {
    state.SkipWithError("the sweep did not re-strike both tones on every tick");
    return;
  }
  state.counters["note_ons_per_tick"] =
      benchmark::Counter(static_cast<double>(noteOns), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MovingTick);

void BM_RestingTick(benchmark::State& state) {
  orv::sim::SimSession session(Scene());
  if (!session.Start()) {
    state.SkipWithError("start-up ended the process");
    return;
  }
  auto& desk = session.desk();
  auto& mouse = session.mouse();
  // The pointer has not moved since start-up: after eleven ticks every tick is a rest.
  for (int i = 0; i < 12; ++i) {
    mouse.Timer1_Timer();
    desk.Advance(30000);
  }
  TakeNoteOns(desk);
  for (auto _ : state) {
    mouse.Timer1_Timer();
    desk.Advance(30000);
  }
  if (TakeNoteOns(desk) != 0 || mouse.StillTicks != 11) state.SkipWithError("the pointer did not rest");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RestingTick);

}  // namespace

BENCHMARK_MAIN();
