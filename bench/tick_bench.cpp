// The cost of one poll tick on the simulated desktop.
//
// BM_MovingTick and BM_RestingTick give the time spent per tick in the program itself plus
// the simulated desktop's answers (which are cheap lookups) and its recording of the MIDI
// messages. BM_ExploringTick sweeps a scene of nested windows with accessible objects and
// times every call across the seam, so that it can report the program's own share of a
// tick (counter "program_us") apart from the desktop's ("desktop_us"). Compare runs as
// ratios on one machine: the moving tick against the resting tick.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/windows/windows_reading.h"
#include "scenario/run_description.h"
#include "scenario/runner.h"

namespace {

using orv::sim::Json;
using Clock = std::chrono::steady_clock;

// A desktop with nested windows: a top-level window holding a panel holding controls.
Json Scene() {
  Json controls = Json::array();
  for (int i = 0; i < 8; ++i) {
    controls.push_back({{"id", "button" + std::to_string(i)},
                        {"class", "Button"},
                        {"text", "&Button " + std::to_string(i)},
                        {"client_rect", {10 + 90 * i, 10, 80, 30}}});
  }
  return orv::sim::SecondStart({{"screen", {{"width", 800}, {"height", 600}}},
              {"windows",
               {{{"id", "app"},
                 {"class", "Notepad"},
                 {"text", "Untitled - Notepad"},
                 {"rect", {0, 0, 800, 600}},
                 {"children", {{{"id", "panel"}, {"class", "#32770"}, {"client_rect", {0, 0, 800, 600}},
                                {"children", controls}}}}}}}});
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

// --- the exploring tick, with the seam timed -------------------------------------------------

// Time spent inside the simulated desktop's answers.
struct SeamClock {
  Clock::duration inside{};
  std::int64_t calls = 0;
  template <class F>
  auto operator()(F&& f) {
    const auto t0 = Clock::now();
    struct Stop {
      SeamClock& c;
      Clock::time_point t0;
      ~Stop() {
        c.inside += Clock::now() - t0;
        ++c.calls;
      }
    } stop{*this, t0};
    return f();
  }
};

class TimedInput final : public orv::Input {
 public:
  TimedInput(orv::Input& i, SeamClock& c) : i_(i), c_(c) {}
  std::optional<orv::Point> PointerPosition() override { return c_([&] { return i_.PointerPosition(); }); }
  std::optional<orv::KeyState> QueryKey(orv::Key k) override { return c_([&] { return i_.QueryKey(k); }); }

 private:
  orv::Input& i_;
  SeamClock& c_;
};

class TimedWindows final : public orv::WindowSystem {
 public:
  TimedWindows(orv::WindowSystem& w, SeamClock& c) : w_(w), c_(c) {}
  orv::Hwnd WindowFromPoint(orv::Point p) override { return c_([&] { return w_.WindowFromPoint(p); }); }
  std::optional<std::string> GetClassName(orv::Hwnd h, int n) override { return c_([&] { return w_.GetClassName(h, n); }); }
  orv::Hwnd GetParent(orv::Hwnd h) override { return c_([&] { return w_.GetParent(h); }); }
  orv::Hwnd GetFirstChild(orv::Hwnd h) override { return c_([&] { return w_.GetFirstChild(h); }); }
  orv::Hwnd FindWindow(const std::string& c, const std::string& t) override { return c_([&] { return w_.FindWindow(c, t); }); }
  orv::Hwnd FindWindowEx(orv::Hwnd p, orv::Hwnd a, const std::string& c) override {
    return c_([&] { return w_.FindWindowEx(p, a, c); });
  }
  std::optional<std::string> GetWindowText(orv::Hwnd h, int n) override { return c_([&] { return w_.GetWindowText(h, n); }); }
  std::optional<orv::Point> ScreenToWindowClient(orv::Hwnd h, orv::Point p) override {
    return c_([&] { return w_.ScreenToWindowClient(h, p); });
  }
  orv::Pid GetWindowProcessId(orv::Hwnd h) override { return c_([&] { return w_.GetWindowProcessId(h); }); }
  std::optional<std::uint32_t> GetWindowStyle(orv::Hwnd h) override { return c_([&] { return w_.GetWindowStyle(h); }); }
  std::optional<bool> IsProcess64Bit(orv::Pid p) override { return c_([&] { return w_.IsProcess64Bit(p); }); }
  std::uint32_t GetWindowThreadId(orv::Hwnd h) override { return c_([&] { return w_.GetWindowThreadId(h); }); }
  orv::MessageAnswer SendMessage(orv::Hwnd h, std::uint32_t m, std::uint64_t wp, std::int64_t lp) override {
    return c_([&] { return w_.SendMessage(h, m, wp, lp); });
  }
  std::uint64_t SendProbe(orv::Hwnd h) override { return c_([&] { return w_.SendProbe(h); }); }
  bool ProbeAnswered(std::uint64_t t) override { return c_([&] { return w_.ProbeAnswered(t); }); }
  orv::MenuHandle GetMenu(orv::Hwnd h) override { return c_([&] { return w_.GetMenu(h); }); }
  orv::MenuHandle GetSubMenu(orv::MenuHandle m, int i) override { return c_([&] { return w_.GetSubMenu(m, i); }); }
  bool IsMenu(orv::MenuHandle m) override { return c_([&] { return w_.IsMenu(m); }); }
  std::int32_t MenuItemFromPoint(orv::Hwnd h, orv::MenuHandle m, orv::Point p) override {
    return c_([&] { return w_.MenuItemFromPoint(h, m, p); });
  }
  std::optional<std::string> GetMenuString(orv::MenuHandle m, std::uint32_t i, int n, std::uint32_t f) override {
    return c_([&] { return w_.GetMenuString(m, i, n, f); });
  }

 private:
  orv::WindowSystem& w_;
  SeamClock& c_;
};

class TimedBlocks final : public orv::CrossProcess {
 public:
  TimedBlocks(orv::CrossProcess& b, SeamClock& c) : b_(b), c_(c) {}
  orv::Address AllocateBlock(std::uint32_t s, orv::Pid p, orv::BlockKind k) override {
    return c_([&] { return b_.AllocateBlock(s, p, k); });
  }
  bool CopyToBlock(orv::Address a, std::span<const std::uint8_t> b, orv::Pid p) override {
    return c_([&] { return b_.CopyToBlock(a, b, p); });
  }
  bool CopyFromBlock(orv::Address a, std::span<std::uint8_t> b, orv::Pid p) override {
    return c_([&] { return b_.CopyFromBlock(a, b, p); });
  }
  bool FreeBlock(orv::Address a, orv::Pid p) override { return c_([&] { return b_.FreeBlock(a, p); }); }

 private:
  orv::CrossProcess& b_;
  SeamClock& c_;
};

class TimedObject final : public orv::AccessibleObject {
 public:
  TimedObject(std::unique_ptr<orv::AccessibleObject> o, SeamClock& c) : o_(std::move(o)), c_(c) {}
  ~TimedObject() override {
    c_([&] {
      o_.reset();
      return 0;
    });
  }
  std::optional<std::string> Name() override { return c_([&] { return o_->Name(); }); }
  std::optional<std::int32_t> Role() override { return c_([&] { return o_->Role(); }); }
  std::optional<std::string> Description() override { return c_([&] { return o_->Description(); }); }
  std::optional<std::string> Value() override { return c_([&] { return o_->Value(); }); }
  bool TimedOut() const override { return o_->TimedOut(); }

 private:
  std::unique_ptr<orv::AccessibleObject> o_;
  SeamClock& c_;
};

class TimedAccess final : public orv::Accessibility {
 public:
  TimedAccess(orv::Accessibility& a, SeamClock& c) : a_(a), c_(c) {}
  orv::AccessibleAtPoint AccessibleObjectFromPoint(orv::Point p) override {
    auto found = c_([&] { return a_.AccessibleObjectFromPoint(p); });
    if (found.object) found.object = std::make_unique<TimedObject>(std::move(found.object), c_);
    return found;
  }
  std::optional<std::string> GetRoleText(std::int32_t r, int n) override { return c_([&] { return a_.GetRoleText(r, n); }); }

 private:
  orv::Accessibility& a_;
  SeamClock& c_;
};

class TimedMedia final : public orv::Multimedia {
 public:
  TimedMedia(orv::Multimedia& m, SeamClock& c) : m_(m), c_(c) {}
  std::uint32_t MidiOutputCount() override { return c_([&] { return m_.MidiOutputCount(); }); }
  orv::MidiOpenResult OpenMidiOutput() override { return c_([&] { return m_.OpenMidiOutput(); }); }
  std::uint32_t SendMidi(std::uint64_t h, std::uint8_t s, std::int64_t d1, std::int64_t d2) override {
    return c_([&] { return m_.SendMidi(h, s, d1, d2); });
  }
  std::uint32_t CloseMidiOutput(std::uint64_t h) override { return c_([&] { return m_.CloseMidiOutput(h); }); }
  void StopProgramSounds() override { c_([&] { m_.StopProgramSounds(); }); }

 private:
  orv::Multimedia& m_;
  SeamClock& c_;
};

class TimedVoice final : public orv::Sapi5Voice {
 public:
  TimedVoice(std::unique_ptr<orv::Sapi5Voice> v, SeamClock& c) : v_(std::move(v)), c_(c) {}
  std::optional<std::int32_t> GetRate() override { return c_([&] { return v_->GetRate(); }); }
  bool SetRate(double r) override { return c_([&] { return v_->SetRate(r); }); }
  bool SetVolume(double v) override { return c_([&] { return v_->SetVolume(v); }); }
  bool Speak(const std::string& t, std::optional<std::int32_t> f) override { return c_([&] { return v_->Speak(t, f); }); }
  std::optional<std::int32_t> VoiceCount() override { return c_([&] { return v_->VoiceCount(); }); }
  std::optional<std::string> VoiceDescription(std::int32_t i) override { return c_([&] { return v_->VoiceDescription(i); }); }
  bool SetVoice(std::int32_t i) override { return c_([&] { return v_->SetVoice(i); }); }

 private:
  std::unique_ptr<orv::Sapi5Voice> v_;
  SeamClock& c_;
};

class TimedEngines final : public orv::SpeechEngines {
 public:
  TimedEngines(orv::SpeechEngines& e, SeamClock& c) : e_(e), c_(c) {}
  std::unique_ptr<orv::Sapi5Voice> CreateSapi5Voice() override {
    auto v = e_.CreateSapi5Voice();
    if (!v) return nullptr;
    return std::make_unique<TimedVoice>(std::move(v), c_);
  }
  std::unique_ptr<orv::Sapi4Control> CreateSapi4Control() override { return e_.CreateSapi4Control(); }

 private:
  orv::SpeechEngines& e_;
  SeamClock& c_;
};

// A scene of nested windows with accessible objects: an application five levels deep with
// labelled buttons, described parts and a scroll bar, a window on the desktop, and the
// task bar.
Json ExploringScene() {
  Json row = Json::array();
  for (int i = 0; i < 6; ++i) {
    row.push_back({{"id", "b" + std::to_string(i)},
                   {"class", i % 2 ? "Button" : "Static"},
                   {"text", "&Item " + std::to_string(i)},
                   {"client_rect", {10 + 100 * i, 10, 90, 40}},
                   {"accessible", {{"name", "Item " + std::to_string(i)}, {"role", i % 2 ? 43 : 41},
                                   {"description", "Does thing " + std::to_string(i)}}}});
  }
  row.push_back({{"id", "scroll"},
                 {"class", "ScrollBar"},
                 {"client_rect", {620, 0, 20, 200}},
                 {"parts",
                  {{{"rect", {0, 0, 20, 20}}, {"name", "Line up"}, {"role", 43}},
                   {{"rect", {0, 20, 20, 60}}, {"name", "Page up"}, {"role", 43}},
                   {{"rect", {0, 80, 20, 40}}, {"name", "Position"}, {"role", 39}},
                   {{"rect", {0, 120, 20, 80}}, {"name", "Page down"}, {"role", 43}}}}});
  Json nest = {{"id", "group"}, {"class", "Button"}, {"text", "Options"}, {"client_rect", {0, 0, 700, 200}},
               {"children", row}};
  for (int level = 3; level >= 0; --level) {
    nest = {{"id", "level" + std::to_string(level)},
            {"class", level % 2 ? "#32770" : "AfxWnd42"},
            {"client_rect", {5, 5, 720, 260}},
            {"accessible", {{"name", "Pane " + std::to_string(level)}, {"role", 16}}},
            {"children", Json::array({nest})}};
  }
  return orv::sim::SecondStart({{"screen", {{"width", 800}, {"height", 600}}},
              {"windows",
               {{{"id", "progman"}, {"class", "Progman"}, {"text", "Program Manager"}, {"rect", {0, 0, 800, 600}},
                 {"children",
                  {{{"id", "host"}, {"class", "SHELLDLL_DefView"}, {"client_rect", {0, 0, 800, 600}},
                    {"children",
                     {{{"id", "note"}, {"class", "Static"}, {"text", "Weather"}, {"client_rect", {0, 300, 800, 240}}}}}}}}},
                {{"id", "app"}, {"class", "WordPadClass"}, {"text", "Document - WordPad"}, {"rect", {0, 0, 800, 300}},
                 {"children", Json::array({nest})}},
                {{"id", "tray"}, {"class", "Shell_TrayWnd"}, {"rect", {0, 560, 800, 40}},
                 {"children", {{{"id", "start"}, {"class", "Button"}, {"text", "Start"}, {"client_rect", {0, 0, 60, 40}}}}}}}}});
}

// The cost of one timed call of nothing, inside the clock and in all.
struct ClockCost {
  double insideNs = 0;
  double totalNs = 0;
};
ClockCost MeasureClock() {
  SeamClock c;
  constexpr int kCalls = 200000;
  volatile int sink = 0;
  const auto t0 = Clock::now();
  for (int i = 0; i < kCalls; ++i) sink = c([&] { return sink + 1; });
  const auto total = Clock::now() - t0;
  using ns = std::chrono::duration<double, std::nano>;
  return {ns(c.inside).count() / kCalls, ns(total).count() / kCalls};
}

void BM_ExploringTick(benchmark::State& state) {
  const auto dir = orv::sim::MakeTempDir("orvella-bench");
  orv::sim::SimPersistent persistent;
  orv::sim::SimFolders folders;
  folders.programDir = dir / "program";
  folders.currentDir = dir / "cwd";
  std::filesystem::create_directories(folders.programDir);
  std::filesystem::create_directories(folders.currentDir);
  const Json scene = ExploringScene();
  orv::sim::SeedFiles(folders, scene["files"]);
  orv::sim::SimDesktop desk(folders, persistent);
  orv::sim::ConfigureDesktop(desk, scene);

  SeamClock clock;
  orv::Platform& sim = desk.platform();
  const orv::WindowsSystem system = desk.windowsSystem();
  TimedWindows windows(system.windows, clock);
  TimedBlocks blocks(system.blocks, clock);
  TimedAccess access(system.access, clock);
  // The reading service's own work counts as the program's.
  orv::WindowsReading reading(orv::WindowsSystem{windows, blocks, access});
  TimedMedia media(sim.media, clock);
  TimedEngines engines(sim.engines, clock);
  TimedInput input(sim.input, clock);
  // The toolkit's timer switch and clock are flag and counter reads; they count as the
  // program's.
  orv::Platform timed{reading, media, engines, sim.logon, sim.shell, sim.toolkit, sim.files, input};
  orv::Mouse mouse(timed);
  sim.toolkit.SetEventSink(&mouse);
  try {
    mouse.Form_Load();
  } catch (const orv::sim::ProcessEnded&) {
    state.SkipWithError("start-up ended the process");
    return;
  }
  mouse.icons.DesktopViewHost = desk.WindowById("host")->hwnd;

  const ClockCost cost = MeasureClock();
  clock = SeamClock{};
  // A path that visits the nested controls, the scroll bar, the desktop and the task bar.
  const orv::Point stops[] = {{50, 50}, {640, 60}, {640, 150}, {300, 400}, {30, 580}, {400, 120}, {700, 250}};
  constexpr int kSteps = 40;
  std::int64_t tick = 0;
  Clock::duration paused{};
  const auto t0 = Clock::now();
  for (auto _ : state) {
    const int leg = static_cast<int>(tick / kSteps) % static_cast<int>(std::size(stops));
    const int step = static_cast<int>(tick % kSteps);
    const orv::Point a = stops[leg];
    const orv::Point b = stops[(leg + 1) % std::size(stops)];
    desk.MovePointer(desk.now(), {a.x + (b.x - a.x) * step / kSteps, a.y + (b.y - a.y) * step / kSteps});
    mouse.Timer1_Timer();
    desk.Advance(30000);
    if (++tick % 8192 == 0) {
      state.PauseTiming();
      const auto p0 = Clock::now();
      desk.transcript.clear();
      paused += Clock::now() - p0;
      state.ResumeTiming();
    }
  }
  using us = std::chrono::duration<double, std::micro>;
  const double totalUs = us(Clock::now() - t0 - paused).count();
  const double ticks = static_cast<double>(state.iterations());
  const double calls = static_cast<double>(clock.calls);
  const double desktopUs = us(clock.inside).count() - calls * cost.insideNs / 1000.0;
  const double programUs = totalUs - desktopUs - calls * cost.totalNs / 1000.0;
  state.counters["program_us"] = programUs / ticks;
  state.counters["desktop_us"] = desktopUs / ticks;
  state.counters["seam_calls"] = calls / ticks;
  state.SetItemsProcessed(state.iterations());
  sim.toolkit.SetEventSink(nullptr);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_ExploringTick);

}  // namespace

BENCHMARK_MAIN();
