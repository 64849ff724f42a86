// The readers over a simulated desktop whose controls answer with fuzzed numbers and fill
// the memory they are given with fuzzed bytes (never past it), or are the simulated
// desktop's own controls with a fuzzed description. The program starts, the pointer moves
// over the windows, keys are pressed and buttons clicked; afterwards the program still
// runs, its poll timer is on again, no block is left in another process, no accessible
// object is left unreleased, and no message was sent a pointer into the wrong memory.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

#include "fuzz_support.h"

namespace {

using namespace orv;
using sim::Json;

// Classes that choose each reader (and some that choose none). With no data left every
// choice falls on its first case: a scripted rich edit filling the screen under the pointer.
const char* const kClasses[] = {"RichEdit20W",   "Edit",            "ListBox",       "SysListView32",    "Button",
                                "ScrollBar",     "Static",          "ComboBox",      "ThunderRT6TextBox", "RichEdit50W",
                                "ComboLBox",     "SysTreeView32",   "#32768",        "#32770",           "TrayClockWClass",
                                "Shell_TrayWnd", "SHELLDLL_DefView", "Progman",      "ToolbarWindow32",  "Notepad"};

class FuzzScript final : public sim::ControlScript {
 public:
  explicit FuzzScript(FuzzedDataProvider& in) : in_(in) {}
  std::optional<std::int64_t> Answer(std::uint32_t) override {
    static const std::int64_t kEdges[] = {0,      -1,         -2,        1,         2,         0xFFFF,   0x10000,
                                          0x7FFF, 32766,      1028,      INT32_MAX, INT32_MIN, INT64_MAX, INT64_MIN,
                                          255,    0xFFFFFFFF, 0x7FFFFFFF0000LL};
    if (in_.remaining_bytes() == 0) return 0;
    switch (in_.ConsumeIntegralInRange(0, 7)) {
      case 0: return std::nullopt;
      case 1: return in_.ConsumeIntegral<std::int64_t>();
      case 2: return in_.ConsumeIntegral<std::int32_t>();
      case 3: return in_.ConsumeIntegralInRange<std::int64_t>(-4, 300);
      default: return kEdges[in_.ConsumeIntegralInRange<std::size_t>(0, std::size(kEdges) - 1)];
    }
  }
  void Fill(std::span<std::uint8_t> memory) override {
    if (in_.remaining_bytes() == 0) return;
    const auto bytes = in_.ConsumeBytes<std::uint8_t>(in_.ConsumeIntegralInRange<std::size_t>(0, memory.size()));
    std::copy(bytes.begin(), bytes.end(), memory.begin());
  }

 private:
  FuzzedDataProvider& in_;
};

std::string ClassName(FuzzedDataProvider& in) {
  const auto i = in.ConsumeIntegralInRange<std::size_t>(0, std::size(kClasses));
  return i < std::size(kClasses) ? kClasses[i] : in.ConsumeRandomLengthString(24);
}

Json Items(FuzzedDataProvider& in) {
  Json items = Json::array();
  const int n = in.ConsumeIntegralInRange(0, 6);
  for (int i = 0; i < n; ++i) items.push_back(in.ConsumeRandomLengthString(40));
  return items;
}

// A control of the simulated desktop's own kinds, with a fuzzed description, and a class
// name that chooses the reader made for it. (A class name that chooses another reader is
// the scripted controls' part: a real control of one kind answers another kind's messages
// with nonsense, or, given a pointer it does not expect, fails.)
Json OwnControl(FuzzedDataProvider& in, Json& window) {
  switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0:
      window["class"] = in.ConsumeBool() ? "ListBox" : "ComboLBox";
      return {{"kind", "list_box"}, {"items", Items(in)}, {"top_index", in.ConsumeIntegralInRange(0, 8)},
              {"item_height", in.ConsumeIntegralInRange(1, 40)}, {"strings", in.ConsumeBool()},
              {"too_long", in.ConsumeBool() ? "cut" : "refuse"}};
    case 1:
      window["class"] = "SysListView32";
      return {{"kind", "list_view"}, {"items", Items(in)}, {"view", in.ConsumeBool() ? "icon" : "list"},
              {"cell", {in.ConsumeIntegralInRange(1, 200), in.ConsumeIntegralInRange(1, 200)}}};
    case 2:
    case 3: {
      const bool rich = in.ConsumeBool();
      window["class"] = rich ? "RichEdit20W" : in.ConsumeBool() ? "Edit" : "ThunderRT6TextBox";
      Json c = {{"kind", rich ? "rich_edit" : "edit"}, {"wrap", in.ConsumeBool()},
                {"first_line", in.ConsumeIntegralInRange(0, 5)}, {"char_width", in.ConsumeIntegralInRange(1, 20)},
                {"line_height", in.ConsumeIntegralInRange(1, 40)}, {"line_read_fails", in.ConsumeBool()},
                {"accessible_text", in.ConsumeBool() ? "value" : "name"}};
      if (in.ConsumeBool()) c["scroll_bar"] = {{"orientation", in.ConsumeBool() ? "vertical" : "horizontal"},
                                               {"position", in.ConsumeIntegralInRange(0, 100)}};
      return c;
    }
    case 4:
      window["class"] = "ScrollBar";
      return {{"kind", "scroll_bar"}, {"orientation", in.ConsumeBool() ? "vertical" : "horizontal"},
              {"position", in.ConsumeIntegralInRange(0, 100)}};
    default:
      window["class"] = "Button";
      return {{"kind", "button"}};
  }
}

struct Planned {
  std::string id;
  bool scripted = false;
};

// A window filling the screen (its parent) unless the data says otherwise; the leaf is
// scripted unless the data says otherwise.
Json WindowJson(FuzzedDataProvider& in, const std::string& id, const std::string& cls, bool topLevel, bool leaf,
                std::vector<Planned>& planned) {
  const std::int32_t w = 800 - in.ConsumeIntegralInRange(0, 800), h = 600 - in.ConsumeIntegralInRange(0, 600);
  Json j = {{"id", id}, {"class", cls}, {"text", in.ConsumeRandomLengthString(60)}};
  j[topLevel ? "rect" : "client_rect"] = {in.ConsumeIntegralInRange(0, 750) - (in.ConsumeBool() ? 50 : 0),
                                          in.ConsumeIntegralInRange(0, 550) - (in.ConsumeBool() ? 50 : 0), w, h};
  if (in.ConsumeBool()) j["pid"] = in.ConsumeIntegralInRange(0, 3);  // 0: a window of no process
  if (in.ConsumeBool()) j["process_64bit"] = in.ConsumeBool();
  if (in.ConsumeIntegralInRange(0, 7) == 7) j["vanish_after_calls"] = in.ConsumeIntegralInRange(0, 40);
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 1: j["accessible"] = nullptr; break;
    case 2:
      j["accessible"] = {{"name", in.ConsumeRandomLengthString(30)}, {"role", in.ConsumeIntegralInRange(-2, 70)},
                         {"value", in.ConsumeRandomLengthString(30)}};
      break;
    default: break;  // the system's default object
  }
  const bool scripted = in.ConsumeBool() != leaf;
  if (!scripted && in.ConsumeBool()) j["control"] = OwnControl(in, j);
  planned.push_back({id, scripted});
  return j;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first half of the input is what the scripted controls answer, the second half the
  // desktop and the user: even a short input reaches the answers.
  FuzzedDataProvider answers(data, size / 2);
  FuzzedDataProvider in(data + size / 2, size - size / 2);
  std::vector<Planned> planned;
  // A top-level window with a child and a grandchild, or the desktop's own three levels.
  const bool desktop = in.ConsumeIntegralInRange(0, 3) == 3;
  Json top = WindowJson(in, "top", desktop ? "Progman" : ClassName(in), true, false, planned);
  if (desktop) top["text"] = "Program Manager";
  Json mid = WindowJson(in, "mid", desktop ? "SHELLDLL_DefView" : ClassName(in), false, false, planned);
  Json leaf = WindowJson(in, "leaf", desktop ? "SysListView32" : ClassName(in), false, true, planned);
  mid["children"] = Json::array({leaf});
  top["children"] = Json::array({mid});
  // Time runs fast through start-up's calibration, which reads the clock in a busy loop.
  const Json run = sim::SecondStart({{"clock_read_cost_us", 100000}, {"windows", Json::array({top})}}, "x");

  sim::SimSession session(run);
  auto& desk = session.desk();
  auto script = std::make_shared<FuzzScript>(answers);
  for (const auto& p : planned) {
    if (p.scripted) desk.WindowById(p.id)->control = sim::MakeScriptedControl(script);
  }
  ORV_FUZZ_CHECK(session.Start(), "start-up ended the program: %s", session.endReason.value_or("").c_str());

  // The user: pointer moves and paths, Ctrl, Shift, clicks.
  const sim::Micros origin = desk.now();
  sim::Micros at = origin;
  const int steps = in.ConsumeIntegralInRange(1, 12);
  for (int i = 0; i < steps; ++i) {
    at += in.ConsumeIntegralInRange(0, 200) * 1000;
    const Point p{in.ConsumeIntegralInRange(0, 840) + 20 - (in.ConsumeBool() ? 40 : 0),
                  in.ConsumeIntegralInRange(0, 640) + 20 - (in.ConsumeBool() ? 40 : 0)};
    switch (in.ConsumeIntegralInRange(0, 5)) {
      case 0: desk.PathPointer(at, p, in.ConsumeIntegralInRange(0, 300) * 1000); break;
      case 1:
        desk.KeyDown(at, 0x11);  // Ctrl
        desk.KeyUp(at + 100000, 0x11);
        break;
      case 2:
        desk.KeyDown(at, 0x10);  // Shift, held while the pointer moves
        desk.MovePointer(at + 40000, p);
        desk.KeyUp(at + 150000, 0x10);
        break;
      case 3: desk.Click(at, in.ConsumeBool() ? "left" : "right", in.ConsumeBool()); break;
      default: desk.MovePointer(at, p); break;
    }
  }
  session.RunFor(static_cast<double>(at - origin) / 1000.0 + 500.0);

  ORV_FUZZ_CHECK(!session.endReason, "exploring ended the program: %s", session.endReason->c_str());
  ORV_FUZZ_CHECK(desk.timerEnabled, "the poll timer was left off");
  ORV_FUZZ_CHECK(desk.blocks.empty(), "%zu blocks left in other processes", desk.blocks.size());
  ORV_FUZZ_CHECK(desk.accessibleObjectsAlive == 0, "%d accessible objects never released", desk.accessibleObjectsAlive);
  const auto bad = desk.Events("bad_pointer");
  ORV_FUZZ_CHECK(bad.empty(), "a message was sent a pointer into the wrong memory: %s", bad.front().dump().c_str());
  return 0;
}
