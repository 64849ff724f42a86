#include "platform/sim/sim_desktop.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/sim/sim_parts.h"
#include "platform/windows/button_messages.h"
#include "platform/windows/start_at_logon.h"
#include "platform/windows/win_constants.h"
#include "platform/windows/windows_reading.h"
#include "text/text.h"

namespace orv::sim {

namespace {
std::map<std::string, ControlFactory>& ControlKinds() {
  static std::map<std::string, ControlFactory> kinds;
  return kinds;
}
}  // namespace

void RegisterControlKind(const std::string& kind, ControlFactory factory) { ControlKinds()[kind] = std::move(factory); }

std::shared_ptr<SimControl> MakeControl(const Field& desc) {
  static const bool registered = (RegisterBuiltinControls(), true);
  (void)registered;
  auto kind = desc["kind"].String();
  auto it = ControlKinds().find(kind);
  if (it == ControlKinds().end()) return nullptr;
  return it->second(desc);
}

std::shared_ptr<SimControl> MakeControl(const Json& desc) { return MakeControl(Field(desc, "control")); }

int ButtonKey(const std::string& button) {
  if (button == "right") return 0x02;
  if (button == "middle") return 0x04;
  return win::VK_LBUTTON;
}

int KeyCodeOf(Key key) {
  switch (key) {
    case Key::Control: return win::VK_CONTROL;
    case Key::Shift: return win::VK_SHIFT;
    case Key::LeftButton: return win::VK_LBUTTON;
  }
  return 0;
}

bool AnyButtonDown(const SimDesktop& desk, Micros t) {
  for (const char* b : {"left", "right", "middle"}) {
    if (desk.KeyIsDown(ButtonKey(b), t)) return true;
  }
  return false;
}

std::optional<ButtonEvent> HookButtonEvent(std::uint32_t message) { return windows::ButtonEventForMessage(message); }

void SimDesktop::ConfigureScreen(const Field& s) {
  screenWidth = static_cast<std::int32_t>(s.Int("width", 1, kMaxPixels, screenWidth));
  screenHeight = static_cast<std::int32_t>(s.Int("height", 1, kMaxPixels, screenHeight));
  twipsPerPixel = s.Number("twips_per_pixel", 0.01, 1440, twipsPerPixel);
  screenQueryFails = s.Bool("query_fails", false);
  displayScale = s.Number("scale", 0.25, 8, displayScale);
  systemScale = s.Number("system_scale", 0, 8, systemScale);
}

struct SimDesktop::Impl {
  explicit Impl(SimDesktop& d)
      : windows(d),
        blocks(d),
        access(d),
        reading(WindowsSystem{windows, blocks, access}),
        media(d),
        engines(d),
        registry(d),
        logon(registry, [&d] { return d.folders.programFolder + "\\" + d.folders.executableName; }),
        shell(d),
        toolkit(d),
        files(d),
        input(d) {}
  SimWindows windows;
  SimBlocks blocks;
  SimAccess access;
  // The program reads this desktop's windows as the Windows program reads real ones.
  WindowsReading reading;
  SimMedia media;
  SimEngines engines;
  SimRegistry registry;
  windows::RegistryStartAtLogon logon;  // the Windows program's, over the simulated registry
  SimShell shell;
  SimToolkit toolkit;
  SimFiles files;
  SimInput input;
};

SimDesktop::SimDesktop(SimFolders f, SimPersistent& p) : persistent(p), folders(std::move(f)) {
  impl_ = std::make_unique<Impl>(*this);
  platform_ = std::make_unique<Platform>(Platform{impl_->reading, impl_->media, impl_->engines, impl_->logon,
                                                  impl_->shell, impl_->toolkit, impl_->files, impl_->input});
  processes[programPid] = SimProcess{programPid, true, "Orvella"};
  // The control panel is a window of the program's own.
  SimWindow panelWindow;
  panelWindow.id = "panel";
  panelWindow.className = "ThunderRT6FormDC";
  panelWindow.text = "Orvella Control Center";
  panelWindow.rect = Rect{0, 0, 366, 310};
  panelWindow.pid = programPid;
  panelWindow.visible = false;  // minimised during start-up; scenarios may show it
  panel = AddWindow(panelWindow);
}

WindowsSystem SimDesktop::windowsSystem() { return WindowsSystem{impl_->windows, impl_->blocks, impl_->access}; }

Registry& SimDesktop::registry() { return impl_->registry; }

windows::RegistryStartAtLogon& SimDesktop::logon() { return impl_->logon; }

void SimDesktop::UseReading(ReadingService& reading) {
  platform_ = std::make_unique<Platform>(Platform{reading, impl_->media, impl_->engines, impl_->logon, impl_->shell,
                                                  impl_->toolkit, impl_->files, impl_->input});
}

SimDesktop::~SimDesktop() {
  if (transcriptDumpFile.empty()) return;
  std::ofstream out(transcriptDumpFile, std::ios::app | std::ios::binary);
  out << "{\"desktop\":\"ends\"}\n";
  for (const auto& event : transcript) out << event.dump() << "\n";
}

void SimDesktop::Record(Json event) {
  Json out;
  out["t"] = static_cast<double>(now_) / 1000.0;
  if (runIndex != 0) out["run"] = runIndex;
  for (auto& [k, v] : event.items()) out[k] = v;
  transcript.push_back(std::move(out));
}

std::vector<Json> SimDesktop::Events(const std::string& ev) const {
  std::vector<Json> out;
  for (const auto& e : transcript) {
    if (e.value("ev", std::string()) == ev) out.push_back(e);
  }
  return out;
}

// --- pointer and keys ----------------------------------------------------------------------

namespace {
template <typename Segments, typename Segment>
void InsertByStart(Segments& v, Segment seg) {
  // Segments stay ordered by start time; appending in time order costs nothing more.
  auto at = std::upper_bound(v.begin(), v.end(), seg.t0, [](Micros t, const Segment& s) { return t < s.t0; });
  v.insert(at, seg);
}
}  // namespace

void SimDesktop::MovePointer(Micros at, Point to) { InsertByStart(pointer_, PointerSegment{at, at, to, to}); }

void SimDesktop::SetCursorByProgram(Micros at, Point to) {
  InsertByStart(pointer_, PointerSegment{at, at, to, to, true});
}

bool SimDesktop::HooksHear(Micros t) const {
  auto it = std::upper_bound(pointer_.begin(), pointer_.end(), t, [](Micros v, const PointerSegment& s) { return v < s.t0; });
  if (it == pointer_.begin()) return true;
  if (std::prev(it)->byProgram) return false;
  if (!wineInput) return true;
  // The window the pointer stands over takes the X events (WindowAt only reads).
  const Hwnd under = const_cast<SimDesktop*>(this)->WindowAt(PointerAt(t));
  auto w = windows.find(under);
  return w == windows.end() || HungFor(ThreadOf(w->second), t) == 0;
}

void SimDesktop::PathPointer(Micros at, Point to, Micros duration) {
  Point from = PointerAt(at);
  InsertByStart(pointer_, PointerSegment{at, at + std::max<Micros>(duration, 0), from, to});
}

Point SimDesktop::PointerAt(Micros t) const {
  // The latest segment that has begun decides.
  auto it = std::upper_bound(pointer_.begin(), pointer_.end(), t, [](Micros v, const PointerSegment& s) { return v < s.t0; });
  if (it == pointer_.begin()) return Point{screenWidth / 2, screenHeight / 2};
  const auto& s = *std::prev(it);
  if (t >= s.t1 || s.t1 == s.t0) return s.p1;
  const double f = static_cast<double>(t - s.t0) / static_cast<double>(s.t1 - s.t0);
  return Point{s.p0.x + static_cast<std::int32_t>(std::lround((s.p1.x - s.p0.x) * f)),
               s.p0.y + static_cast<std::int32_t>(std::lround((s.p1.y - s.p0.y) * f))};
}

void SimDesktop::KeyDown(Micros at, int vk) {
  auto& v = keys_[vk];
  v.emplace_back(at, true);
  std::stable_sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.first < b.first; });
}

void SimDesktop::KeyUp(Micros at, int vk) {
  auto& v = keys_[vk];
  v.emplace_back(at, false);
  std::stable_sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.first < b.first; });
}

bool SimDesktop::KeyIsDown(int vk, Micros t) const {
  auto it = keys_.find(vk);
  if (it == keys_.end()) return false;
  bool down = false;
  for (const auto& [at, d] : it->second) {
    if (at > t) break;
    down = d;
  }
  return down;
}

std::optional<std::int16_t> SimDesktop::QueryKey(int vk) {
  std::uint16_t state = KeyIsDown(vk, now_) ? 0x8000 : 0;
  auto last = lastKeyQuery_.find(vk);
  const Micros since = last == lastKeyQuery_.end() ? -1 : last->second;
  auto it = keys_.find(vk);
  if (it != keys_.end()) {
    for (const auto& [at, d] : it->second) {
      if (d && at > since && at <= now_) state |= 1;
    }
  }
  lastKeyQuery_[vk] = now_;
  return static_cast<std::int16_t>(state);
}

Point SimDesktop::QueryPointer() {
  lastPointerQuery_ = now_;
  return PointerAt(now_);
}

std::optional<Micros> SimDesktop::NextPointerMove(Micros since) const {
  const Point here = PointerAt(since);
  std::optional<Micros> next;
  auto later = std::upper_bound(pointer_.begin(), pointer_.end(), since,
                                [](Micros v, const PointerSegment& s) { return v < s.t0; });
  if (later != pointer_.end()) next = later->t0;  // it may begin where the pointer stands: too early is harmless
  if (later == pointer_.begin()) return next;
  // The path under way: along a straight line each coordinate changes one way only, so the
  // moments at which the pointer is still `here` end at one boundary.
  const auto& s = *std::prev(later);
  Micros end = s.t1;
  if (next && *next - 1 < end) end = *next - 1;
  if (end <= since || PointerAt(end) == here) return next;
  Micros still = since, moved = end;
  while (moved - still > 1) {
    const Micros mid = still + (moved - still) / 2;
    (PointerAt(mid) == here ? still : moved) = mid;
  }
  return moved;
}

std::optional<Micros> SimDesktop::NextWake() const {
  std::optional<Micros> wake;
  auto consider = [&](Micros t) {
    if (!wake || t < *wake) wake = t;
  };
  // What the program last saw of the pointer; a move it has not yet seen wakes at once.
  // A move that no hook hears wakes it where the system announces it (Windows announces
  // every cursor move), else at the program's next quick look.
  if (auto t = NextPointerMove(std::min(lastPointerQuery_.value_or(timerPausedAt), timerPausedAt))) {
    if (HooksHear(*t) || !wineInput) {
      consider(*t);
    } else {
      const Micros looks = std::max<Micros>(1, (*t - timerPausedAt + kQuickLookMicros - 1) / kQuickLookMicros);
      consider(timerPausedAt + looks * kQuickLookMicros);
    }
  }
  // Ctrl and Shift (either of each: the keyboard hook sees both) and the mouse buttons.
  static constexpr int kWakeKeys[] = {win::VK_LBUTTON, 0x02, 0x04, 0x05, 0x06, win::VK_SHIFT,
                                      win::VK_CONTROL, 0xA0, 0xA1, 0xA2, 0xA3};
  // A sleeping timer looks once two seconds after it went to sleep, as the programs' own do
  // (a pointer moved by another program makes no input), and sleeps again if nothing moved.
  consider(timerPausedAt + kSleepCheckMicros);
  for (const int vk : kWakeKeys) {
    auto it = keys_.find(vk);
    if (it == keys_.end()) continue;
    auto asked = lastKeyQuery_.find(vk);
    const Micros since = asked == lastKeyQuery_.end() ? timerPausedAt : std::min(asked->second, timerPausedAt);
    for (const auto& [at, down] : it->second) {
      if (at > since) {
        consider(at);
        break;
      }
    }
  }
  return wake;
}

void SimDesktop::ButtonDown(Micros at, const std::string& button) {
  KeyDown(at, ButtonKey(button));
  std::uint32_t msg = button == "right"    ? win::WM_RBUTTONDOWN
                      : button == "middle" ? win::WM_MBUTTONDOWN
                                           : win::WM_LBUTTONDOWN;
  Schedule(Scheduled{at, 0, "hook", msg, {}, {}});
}

void SimDesktop::ButtonUp(Micros at, const std::string& button) {
  KeyUp(at, ButtonKey(button));
  std::uint32_t msg = button == "right"    ? win::WM_RBUTTONUP
                      : button == "middle" ? win::WM_MBUTTONUP
                                           : win::WM_LBUTTONUP;
  Schedule(Scheduled{at, 0, "hook", msg, {}, {}});
}

void SimDesktop::Click(Micros at, const std::string& button, bool doubleClick, Micros hold) {
  ButtonDown(at, button);
  ButtonUp(at + hold, button);
  if (doubleClick) {
    const Micros second = at + 2 * hold;
    KeyDown(second, ButtonKey(button));
    std::uint32_t dbl = button == "right"    ? win::WM_RBUTTONDBLCLK
                        : button == "middle" ? win::WM_MBUTTONDBLCLK
                                             : win::WM_LBUTTONDBLCLK;
    Schedule(Scheduled{second, 0, "hook", dbl, {}, {}});
    ButtonUp(second + hold, button);
  }
}

// --- windows -------------------------------------------------------------------------------

double SimDesktop::WindowScale(const SimWindow& w) const {
  const double system = systemScale > 0 ? systemScale : displayScale;
  switch (w.dpiAwareness) {
    case DpiAwareness::Unaware:
      return displayScale;
    case DpiAwareness::System:
      return displayScale / system;
    case DpiAwareness::PerMonitor:
      break;
  }
  return 1.0;
}

Point SimDesktop::ToWindowPixels(const SimWindow& w, Point client) const {
  const double scale = WindowScale(w);
  return Point{static_cast<std::int32_t>(std::floor(client.x / scale)),
               static_cast<std::int32_t>(std::floor(client.y / scale))};
}

Rect SimDesktop::OwnClientRect(const SimWindow& w) const {
  const Point size = ToWindowPixels(w, Point{w.rect.width, w.rect.height});
  return Rect{0, 0, size.x, size.y};
}

Hwnd SimDesktop::AddWindow(SimWindow w) {
  w.hwnd = nextHwnd_;
  nextHwnd_ += 0x10;
  const Hwnd h = w.hwnd;
  if (w.parent != 0) {
    if (auto* p = Window(w.parent)) p->children.push_back(h);
  } else {
    topLevel.push_back(h);
  }
  if (!processes.count(w.pid)) processes[w.pid] = SimProcess{w.pid, true, ""};
  windows[h] = std::move(w);
  return h;
}

SimWindow* SimDesktop::Window(Hwnd h) {
  auto it = windows.find(h);
  return it == windows.end() ? nullptr : &it->second;
}

SimWindow* SimDesktop::WindowById(const std::string& id) {
  for (auto& [h, w] : windows) {
    if (w.id == id) return &w;
  }
  return nullptr;
}

void SimDesktop::RemoveWindow(Hwnd h) {
  auto* w = Window(h);
  if (!w) return;
  auto children = w->children;
  for (Hwnd c : children) RemoveWindow(c);
  w = Window(h);
  if (!w) return;
  if (w->parent) {
    if (auto* p = Window(w->parent)) std::erase(p->children, h);
  } else {
    std::erase(topLevel, h);
  }
  windows.erase(h);
}

SimWindow* SimDesktop::Touch(Hwnd h) {
  auto* w = Window(h);
  if (!w) return nullptr;
  if (w->vanishAfterCalls == 0) {
    Record({{"ev", "window_vanished"}, {"window", w->id}});
    RemoveWindow(h);
    return nullptr;
  }
  if (w->vanishAfterCalls > 0) --w->vanishAfterCalls;
  return w;
}

Hwnd SimDesktop::WindowAt(Point p) {
  std::function<Hwnd(Hwnd)> deepest = [&](Hwnd h) -> Hwnd {
    auto* w = Window(h);
    if (!w) return 0;
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
      auto* c = Window(*it);
      if (c && c->visible && c->rect.Contains(p)) return deepest(*it);
    }
    return h;
  };
  for (auto it = topLevel.rbegin(); it != topLevel.rend(); ++it) {
    auto* w = Window(*it);
    if (w && w->visible && w->rect.Contains(p)) return deepest(*it);
  }
  return 0;
}

MenuHandle SimDesktop::AddMenu(SimMenu menu) {
  menu.handle = nextMenu;
  nextMenu += 0x10;
  const MenuHandle h = menu.handle;
  menus[h] = std::move(menu);
  return h;
}

MenuHandle SimDesktop::MenuById(const std::string& id) const {
  for (const auto& [h, menu] : menus) {
    if (menu.id == id) return h;
  }
  return 0;
}

std::vector<std::uint8_t>* SimDesktop::MessageBuffer(const SimWindow& target, Address address, bool systemCopied) {
  auto it = blocks.find(address);
  if (late_ && systemCopied) {
    // The system made its copy when the message was sent; what the window writes into it
    // now is thrown away, since no one waits for it any more.
    scratch_.clear();
    if (it != blocks.end() && it->second.kind == BlockKind::SystemCopied) scratch_ = it->second.bytes;
    else if (auto r = releasedBlocks.find(address); r != releasedBlocks.end()) scratch_.assign(r->second, 0);
    else return nullptr;
    return &scratch_;
  }
  if (it == blocks.end()) {
    auto released = releasedBlocks.find(address);
    if (released == releasedBlocks.end()) return nullptr;
    // Memory the program has given back: in a real process the window now writes over
    // whatever lives there, or faults. The scratch copy takes the write; the fault is
    // recorded.
    Record({{"ev", "released_block_used"}, {"window", target.id}});
    scratch_.assign(released->second, 0);
    return &scratch_;
  }
  SimBlock& b = it->second;
  if (systemCopied) {
    // The system copies the text into a buffer of the caller's own; a buffer inside the
    // target is unreachable from the caller and the message fails.
    if (b.kind != BlockKind::SystemCopied) return nullptr;
  } else {
    if (b.kind != BlockKind::TargetProcess || b.owner != target.pid) return nullptr;
  }
  return &b.bytes;
}

// --- threads that answer late or hang -------------------------------------------------

void SimDesktop::Hang(Hwnd window, Micros at, Micros duration) {
  auto* w = Window(window);
  if (!w || duration <= 0) return;
  threads[ThreadOf(*w)].hangs.emplace_back(at, at + duration);
}

void SimDesktop::ReplayMovesOnWake(Hwnd window, Micros from, Micros until) {
  auto* w = Window(window);
  if (!w) return;
  const auto thread = ThreadOf(*w);
  // The moves over its windows, and each move that left them: the thread hears of the
  // pointer leaving with the place it went to (X's leave event carries it), over whatever
  // program lies there.
  std::vector<Point> crossed;
  bool wasOver = false;
  for (const auto& s : pointer_) {
    if (s.t0 < from || s.t0 >= until) continue;
    auto* over = Window(WindowAt(s.p1));
    const bool isOver = over && ThreadOf(*over) == thread;
    if (isOver || wasOver) crossed.push_back(s.p1);
    wasOver = isOver;
  }
  if (crossed.empty()) return;
  Micros t = until + kReplayDelay;
  const Point real = PointerAt(t + kReplayStep * static_cast<Micros>(crossed.size()));
  for (const Point& p : crossed) {
    MovePointer(t, p);
    t += kReplayStep;
  }
  MovePointer(t, real);
}

Micros SimDesktop::FreeAt(std::uint64_t thread, Micros t) const {
  auto it = threads.find(thread);
  if (it == threads.end()) return t;
  Micros at = std::max(t, it->second.busyUntil);
  for (bool moved = true; moved;) {
    moved = false;
    for (const auto& [from, until] : it->second.hangs) {
      if (from <= at && at < until) {
        at = until;
        moved = true;
      }
    }
  }
  return at;
}

Micros SimDesktop::HungFor(std::uint64_t thread, Micros t) const {
  auto it = threads.find(thread);
  if (it == threads.end()) return 0;
  for (const auto& [from, until] : it->second.hangs) {
    if (from <= t && t < until) return t - from;
  }
  return 0;
}

void SimDesktop::RunLateMessages() {
  while (!lateMessages.empty() && lateMessages.front().at <= now_) {
    const SimLateMessage m = lateMessages.front();
    lateMessages.erase(lateMessages.begin());
    auto* w = Window(m.window);
    if (!w) continue;
    Record({{"ev", "late_answer"}, {"window", w->id}, {"message", m.message}});
    late_ = true;
    Process(*w, m.message, m.wParam, m.lParam);
    late_ = false;
  }
}

std::optional<std::int64_t> SimDesktop::Process(SimWindow& w, std::uint32_t message, std::uint64_t wParam,
                                                std::int64_t lParam) {
  const Hwnd h = w.hwnd;
  if (w.control) {
    if (w.control->Refuses(*this, w, message)) return std::nullopt;
    if (auto r = w.control->OnMessage(*this, w, message, wParam, lParam)) return r;
  }
  auto* window = Window(h);
  if (!window) return std::nullopt;
  const std::u16string units = text::ToUtf16(window->text);
  switch (message) {
    case win::MN_GETHMENU:
      return static_cast<std::int64_t>(window->shownMenu);
    case win::WM_GETTEXTLENGTH:
      return window->reportedTextLength.value_or(static_cast<std::int64_t>(units.size()));
    case win::WM_GETTEXT: {
      auto* buf = MessageBuffer(*window, static_cast<Address>(lParam), true);
      if (!buf || wParam == 0) return 0;
      const std::size_t capacity = std::min<std::size_t>(wParam, buf->size() / 2);
      if (capacity == 0) return 0;
      const std::size_t n = std::min(units.size(), capacity - 1);
      for (std::size_t i = 0; i < n; ++i) {
        (*buf)[2 * i] = static_cast<std::uint8_t>(units[i] & 0xFF);
        (*buf)[2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
      }
      (*buf)[2 * n] = 0;
      (*buf)[2 * n + 1] = 0;
      return window->textAnswer.value_or(static_cast<std::int64_t>(n));
    }
    default:
      return 0;
  }
}

// --- scheduling and delivery ------------------------------------------------------------

void SimDesktop::Schedule(Scheduled s) {
  s.seq = ++seq_;
  scheduled_.push_back(std::move(s));
  std::stable_sort(scheduled_.begin(), scheduled_.end(),
                   [](const Scheduled& a, const Scheduled& b) { return a.at < b.at || (a.at == b.at && a.seq < b.seq); });
}

std::optional<Micros> SimDesktop::NextEventTime() const {
  std::optional<Micros> next;
  for (const auto& s : scheduled_) {
    if (modalDepth > 0 && s.what == "command") continue;
    next = s.at;
    break;
  }
  if (timerEnabled && timerIntervalMs > 0) {
    // A sleeping timer still passes its ticks (to keep its cadence) and wakes on input.
    if (!next || timerDue < *next) next = timerDue;
    if (timerPaused) {
      if (auto wake = NextWake(); wake && *wake < *next) next = std::max(*wake, now_);
    }
  }
  if (killAt && (!next || *killAt < *next)) next = *killAt;
  return next;
}

void SimDesktop::DeliverTick() {
  timerDue = now_ + static_cast<Micros>(timerIntervalMs) * 1000;
  if (timerPaused) return;  // the tick that would have come, had the timer not slept
  if (recordTicks) Record({{"ev", "tick"}});
  if (!sink) return;
  ++handlerDepth;
  try {
    sink->OnTimer();
  } catch (...) {
    --handlerDepth;
    throw;
  }
  --handlerDepth;
}

void SimDesktop::Deliver(const Scheduled& s) {
  if (s.what == "hook") {
    // The control under the pointer takes its click whether or not the program listens.
    if (s.message == win::WM_LBUTTONUP) {
      if (auto* w = Window(WindowAt(PointerAt(now_))); w && w->control) w->control->Clicked(*this, *w);
    }
    if (!clickHookOn) return;
    WakeTimer();
    Record({{"ev", "hook"}, {"message", s.message}});
    const auto event = windows::ButtonEventForMessage(s.message);
    if (sink && event) sink->OnButtonEvent(*event);
  } else if (s.what == "command") {
    WakeTimer();
    Record({{"ev", "command"}, {"control", s.name}});
    if (sink) sink->OnCommand(s.name);
  } else if (s.what == "close") {
    Record({{"ev", "window_closed"}});
    if (sink) sink->OnTerminate();
    throw ProcessEnded{"window closed"};
  } else if (s.what == "vanish") {
    if (auto* w = WindowById(s.name)) {
      Record({{"ev", "window_vanished"}, {"window", s.name}});
      RemoveWindow(w->hwnd);
    }
  } else if (s.what == "text") {
    if (auto* w = WindowById(s.name)) w->text = s.data.get<std::string>();
  } else if (s.what == "update") {
    if (auto* w = WindowById(s.name)) {
      if (s.data.contains("text")) w->text = s.data["text"].get<std::string>();
      if (s.data.contains("visible")) w->visible = s.data["visible"].get<bool>();
      if (w->control) w->control->Update(*this, *w, s.data);
    }
  } else if (s.what == "menu_show") {
    showingMenus.insert(static_cast<MenuHandle>(s.data.get<std::uint64_t>()));
  } else if (s.what == "menu_hide") {
    showingMenus.erase(static_cast<MenuHandle>(s.data.get<std::uint64_t>()));
  }
}

void SimDesktop::DeliverDue() {
  RunLateMessages();
  while (true) {
    if (killAt && now_ >= *killAt) {
      killAt.reset();
      throw ProcessEnded{"killed"};
    }
    if (timerPaused) {
      if (auto wake = NextWake(); wake && *wake <= now_) WakeTimer();
    }
    // The oldest due scheduled delivery first, then the timer.
    auto it = std::find_if(scheduled_.begin(), scheduled_.end(), [&](const Scheduled& s) {
      return s.at <= now_ && !(modalDepth > 0 && s.what == "command");
    });
    if (it != scheduled_.end() && (!(timerEnabled && timerIntervalMs > 0) || it->at <= timerDue)) {
      Scheduled s = *it;
      scheduled_.erase(it);
      Deliver(s);
      continue;
    }
    if (timerEnabled && timerIntervalMs > 0 && timerDue <= now_) {
      DeliverTick();
      continue;
    }
    if (it != scheduled_.end()) {
      Scheduled s = *it;
      scheduled_.erase(it);
      Deliver(s);
      continue;
    }
    break;
  }
}

void SimDesktop::RunUntil(Micros until) {
  while (true) {
    DeliverDue();
    auto next = NextEventTime();
    if (!next || *next > until) {
      if (now_ < until) now_ = until;
      return;
    }
    if (*next > now_) now_ = *next;
  }
}

void SimDesktop::ModalWait(Micros until) {
  ++modalDepth;
  try {
    while (true) {
      DeliverDue();
      auto next = NextEventTime();
      if (!next || *next > until) {
        if (now_ < until) now_ = until;
        break;
      }
      if (*next > now_) now_ = *next;
    }
    DeliverDue();
  } catch (...) {
    --modalDepth;
    throw;
  }
  --modalDepth;
}

// --- files -----------------------------------------------------------------------------------

namespace {
bool StartsWithFolder(const std::string& path, const std::string& folder, std::string* rest) {
  const auto lp = text::ToLower(path);
  const auto lf = text::ToLower(folder);
  if (lp.size() <= lf.size() || lp.compare(0, lf.size(), lf) != 0 || path[lf.size()] != '\\') return false;
  *rest = path.substr(lf.size() + 1);
  return true;
}

std::filesystem::path Under(const std::filesystem::path& dir, const std::string& rest) {
  std::filesystem::path p = dir;
  std::string part;
  for (char c : rest) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) p /= part;
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) p /= part;
  return p;
}
}  // namespace

std::optional<std::filesystem::path> SimDesktop::RealPath(const std::string& path) const {
  std::string rest;
  if (StartsWithFolder(path, folders.programFolder, &rest)) return Under(folders.programDir, rest);
  if (StartsWithFolder(path, folders.currentDirectory, &rest)) return Under(folders.currentDir, rest);
  const bool absolute = path.size() >= 2 && (path[1] == ':' || path[0] == '\\');
  if (absolute || path.empty()) return std::nullopt;
  return Under(folders.currentDir, path);
}

bool SimDesktop::IsReadOnly(const std::string& path) const {
  std::string rest;
  if (StartsWithFolder(path, folders.programFolder, &rest)) return false;
  return folders.currentDirReadOnly;
}

double SimDesktop::Sapi5MsPerChar(std::int32_t rate) { return 10000.0 / (170.0 * std::pow(3.0, rate / 10.0)); }

double SimDesktop::Sapi4MsPerChar(std::int32_t speed) { return 10000.0 / std::max(speed, 1); }

}  // namespace orv::sim
