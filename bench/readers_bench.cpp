// The cost of one reading by each class reader on the simulated desktop: the reader's own
// work plus the simulated controls' answers (a plain edit line is 3 + up to 65 messages).
// Compare the readers with each other and with the tick as ratios within one run.
#include <benchmark/benchmark.h>

#include "scenario/run_description.h"
#include "scenario/runner.h"

namespace {

using orv::sim::Json;

Json Scene() {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "Line " + std::to_string(i) + " of the letter, with a few words on it\r\n";
  Json entries = Json::array();
  for (int i = 0; i < 50; ++i) entries.push_back("Entry number " + std::to_string(i));
  Json icons = Json::array();
  for (int i = 0; i < 30; ++i) icons.push_back("Icon " + std::to_string(i));
  return orv::sim::SecondStart({
      {"windows",
       {{{"id", "app"},
         {"class", "Form"},
         {"rect", {0, 0, 800, 600}},
         {"pid", 2000},
         {"children",
          {{{"id", "edit"}, {"class", "ThunderRT6TextBox"}, {"text", text}, {"client_rect", {0, 0, 400, 300}},
            {"control", {{"kind", "edit"}}}},
           {{"id", "rich"}, {"class", "RichEdit20W"}, {"text", text}, {"client_rect", {400, 0, 400, 300}},
            {"control", {{"kind", "rich_edit"}}}},
           {{"id", "list"}, {"class", "ListBox"}, {"client_rect", {0, 300, 400, 300}},
            {"control", {{"kind", "list_box"}, {"items", entries}}}},
           {{"id", "icons"}, {"class", "SysListView32"}, {"client_rect", {400, 300, 400, 300}},
            {"control", {{"kind", "list_view"}, {"items", icons}}}}}}}}}});
}

template <typename Read>
void RunReader(benchmark::State& state, const std::string& id, Read read) {
  orv::sim::SimSession session(Scene());
  if (!session.Start()) {
    state.SkipWithError("start-up ended the process");
    return;
  }
  auto& m = session.mouse();
  auto* w = session.desk().WindowById(id);
  int i = 0;
  for (auto _ : state) {
    // A new character, entry or icon each time, so the reading and the speech run.
    i = (i + 1) % 2000;
    const orv::Point p{w->rect.left + (i * 13) % (w->rect.width - 20), w->rect.top + (i * 7) % w->rect.height};
    m.PointerPos = p;
    m.acc.maccText = w->text;
    m.acc.maccValue = w->text;
    read(m, p, w->hwnd);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PlainEditLine(benchmark::State& state) {
  RunReader(state, "edit", [](orv::Mouse& m, orv::Point p, orv::Hwnd h) { m.edits.ReadEditLineAtPoint(p.x, p.y, h); });
}
void BM_RichEditLine(benchmark::State& state) {
  RunReader(state, "rich",
            [](orv::Mouse& m, orv::Point p, orv::Hwnd h) { m.edits.ReadRichEditLineAtPoint(p.x, p.y, h); });
}
void BM_ListBoxEntry(benchmark::State& state) {
  RunReader(state, "list",
            [](orv::Mouse& m, orv::Point p, orv::Hwnd h) { m.listBoxes.ReadListBoxItemAtPoint(p.x, p.y, h); });
}
void BM_ListViewItem(benchmark::State& state) {
  RunReader(state, "icons", [](orv::Mouse& m, orv::Point p, orv::Hwnd h) {
    m.dispatcher.PreviousWindow = h;
    m.icons.ReadDesktopIconAtPoint(p.x, p.y, h);
  });
}
BENCHMARK(BM_PlainEditLine);
BENCHMARK(BM_RichEditLine);
BENCHMARK(BM_ListBoxEntry);
BENCHMARK(BM_ListViewItem);

}  // namespace
