// The cost of one poll tick while the pointer moves, on the simulated desktop.
//
// The figure is the time spent per tick in the program itself plus the simulated
// desktop's answers (which are cheap lookups). Compare runs as ratios on one machine.
#include <benchmark/benchmark.h>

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

void BM_MovingTick(benchmark::State& state) {
  orv::sim::SimSession session(Scene());
  if (!session.Start()) {
    state.SkipWithError("start-up ended the process");
    return;
  }
  auto& desk = session.desk();
  auto& mouse = session.mouse();
  int x = 0;
  for (auto _ : state) {
    // Each tick the pointer has moved on: a sweep across the screen that re-strikes notes.
    x = (x + 7) % 800;
    desk.MovePointer(desk.now(), orv::Point{x, 300 + (x % 50)});
    mouse.Timer1_Timer();
    desk.Advance(30000);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MovingTick);

}  // namespace

BENCHMARK_MAIN();
