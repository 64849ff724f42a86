// Windows, input, menus, memory blocks and accessibility of the simulated desktop.
#include <algorithm>
#include <cstring>

#include "platform/sim/sim_parts.h"
#include "platform/windows/win_constants.h"
#include "text/text.h"

namespace orv::sim {

// --- input -------------------------------------------------------------------------------

std::optional<Point> SimInput::PointerPosition() { return d_.QueryPointer(); }

std::optional<KeyState> SimInput::QueryKey(Key key) {
  const int vk = key == Key::Control ? win::VK_CONTROL : key == Key::Shift ? win::VK_SHIFT : win::VK_LBUTTON;
  const auto state = d_.QueryKey(vk);
  if (!state) return std::nullopt;
  const auto bits = static_cast<std::uint16_t>(*state);
  return KeyState{(bits & 0x8000) != 0, (bits & 1) != 0};
}

// --- windows -------------------------------------------------------------------------------

Hwnd SimWindows::WindowFromPoint(Point screen) { return d_.WindowAt(screen); }

std::optional<std::string> SimWindows::GetClassName(Hwnd window, int bufferChars) {
  auto* w = d_.Touch(window);
  if (!w || bufferChars <= 0) return std::nullopt;
  return text::Left(w->className, bufferChars - 1);
}

Hwnd SimWindows::GetParent(Hwnd window) {
  auto* w = d_.Touch(window);
  return w ? w->parent : 0;
}

Hwnd SimWindows::GetFirstChild(Hwnd window) {
  auto* w = d_.Touch(window);
  if (!w || w->children.empty()) return 0;
  // GW_CHILD gives the child at the top of the z order: the last one created here.
  return w->children.back();
}

Hwnd SimWindows::FindWindow(const std::string& className, const std::string& title) {
  for (auto it = d_.topLevel.rbegin(); it != d_.topLevel.rend(); ++it) {
    auto* w = d_.Window(*it);
    if (!w) continue;
    if (text::ToLower(w->className) == text::ToLower(className) && w->text == title) return w->hwnd;
  }
  return 0;
}

Hwnd SimWindows::FindWindowEx(Hwnd parent, Hwnd after, const std::string& className) {
  const std::vector<Hwnd>* list = &d_.topLevel;
  if (parent != 0) {
    auto* p = d_.Touch(parent);
    if (!p) return 0;
    list = &p->children;
  }
  // From the top of the z order (the last created) down, past `after` when it is given.
  bool past = after == 0;
  for (auto it = list->rbegin(); it != list->rend(); ++it) {
    if (!past) {
      past = *it == after;
      continue;
    }
    auto* w = d_.Window(*it);
    if (w && text::ToLower(w->className) == text::ToLower(className)) return w->hwnd;
  }
  return 0;
}

std::optional<std::string> SimWindows::GetWindowText(Hwnd window, int bufferChars) {
  if (bufferChars > 0) {
    auto& b = d_.textBuffers;
    ++b.count;
    b.chars += bufferChars;
    b.largest = std::max<std::int64_t>(b.largest, bufferChars);
  }
  auto* w = d_.Touch(window);
  if (!w || bufferChars <= 0) return std::nullopt;
  // For a window of another process the system returns the stored caption, which only
  // top-level windows have here; the text of another process's control stays unread.
  std::string caption = (w->parent == 0 || w->pid == d_.programPid) ? w->text : std::string();
  auto end = caption.find('\0');
  if (end != std::string::npos) caption.resize(end);
  return text::Left(caption, bufferChars - 1);
}

std::optional<Point> SimWindows::ScreenToWindowClient(Hwnd window, Point screen) {
  auto* w = d_.Touch(window);
  if (!w) return std::nullopt;
  return d_.ToWindowPixels(*w, Point{screen.x - w->rect.left, screen.y - w->rect.top});
}

Pid SimWindows::GetWindowProcessId(Hwnd window) {
  auto* w = d_.Touch(window);
  return w ? w->pid : 0;
}

std::optional<std::uint32_t> SimWindows::GetWindowStyle(Hwnd window) {
  auto* w = d_.Touch(window);
  if (!w) return std::nullopt;
  return w->style;
}

std::optional<bool> SimWindows::IsProcess64Bit(Pid process) {
  auto it = d_.processes.find(process);
  if (it == d_.processes.end()) return std::nullopt;
  return it->second.is64;
}

std::uint32_t SimWindows::GetWindowThreadId(Hwnd window) {
  // Not counted as a call naming the window: the scenario's vanishing windows count the
  // readers' calls.
  auto* w = d_.Window(window);
  return w ? static_cast<std::uint32_t>(d_.ThreadOf(*w)) : 0;
}

std::uint64_t SimWindows::SendProbe(Hwnd window) {
  d_.RunLateMessages();
  auto* w = d_.Window(window);
  if (!w) return 0;
  const std::uint64_t ticket = d_.nextProbe++;
  d_.probes[ticket] = d_.FreeAt(d_.ThreadOf(*w), d_.now());
  return ticket;
}

bool SimWindows::ProbeAnswered(std::uint64_t ticket) {
  d_.RunLateMessages();
  auto it = d_.probes.find(ticket);
  if (it == d_.probes.end() || it->second > d_.now()) return false;
  d_.probes.erase(it);
  return true;
}

MessageAnswer SimWindows::SendMessage(Hwnd window, std::uint32_t message, std::uint64_t wParam,
                                      std::int64_t lParam) {
  d_.RunLateMessages();
  auto* w = d_.Touch(window);
  if (!w || w->failingMessages.count(message)) return std::nullopt;
  // The window's thread takes the message up once it is done with those before it (and
  // awake); the sender waits for the answer up to its limit.
  const auto thread = d_.ThreadOf(*w);
  const Micros now = d_.now();
  const Micros done = d_.FreeAt(thread, now) + w->AnswerCost(message);
  if (done - now > SimDesktop::kMessageWait) {
    // A thread that has taken no message for a long time is called hung: the message is
    // not even sent. Otherwise the sender gives up at its limit, and the message waits
    // in the thread's queue to be worked on later.
    if (d_.HungFor(thread, now) >= SimDesktop::kHungAfter) {
      d_.Record({{"ev", "message_refused_hung"}, {"window", w->id}, {"message", message}});
      return MessageAnswer::NotInTime();
    }
    d_.Record({{"ev", "message_timed_out"}, {"window", w->id}, {"message", message}});
    d_.threads[thread].busyUntil = done;
    d_.lateMessages.push_back(SimLateMessage{done, window, message, wParam, lParam});
    std::stable_sort(d_.lateMessages.begin(), d_.lateMessages.end(),
                     [](const SimLateMessage& a, const SimLateMessage& b) { return a.at < b.at; });
    d_.Advance(SimDesktop::kMessageWait);
    return MessageAnswer::NotInTime();
  }
  if (done > now) {
    d_.threads[thread].busyUntil = done;
    d_.Advance(done - now);
  }
  return d_.Process(*w, message, wParam, lParam);
}

// --- menus -------------------------------------------------------------------------------------

MenuHandle SimWindows::GetMenu(Hwnd window) {
  auto* w = d_.Touch(window);
  return w ? w->menu : 0;
}

MenuHandle SimWindows::GetSubMenu(MenuHandle menu, int position) {
  auto it = d_.menus.find(menu);
  if (it == d_.menus.end() || position < 0 || position >= static_cast<int>(it->second.subMenus.size())) return 0;
  return it->second.subMenus[static_cast<std::size_t>(position)];
}

bool SimWindows::IsMenu(MenuHandle menu) { return d_.menus.count(menu) != 0; }

std::int32_t SimWindows::MenuItemFromPoint(Hwnd window, MenuHandle menu, Point screen) {
  (void)window;
  auto it = d_.menus.find(menu);
  if (it == d_.menus.end() || !d_.showingMenus.count(menu)) return -1;
  const auto& items = it->second.items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].rect.Contains(screen)) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::optional<std::string> SimWindows::GetMenuString(MenuHandle menu, std::uint32_t item, int maxChars,
                                                     std::uint32_t flags) {
  auto it = d_.menus.find(menu);
  if (it == d_.menus.end() || (flags & win::MF_BYPOSITION) == 0) return std::nullopt;
  if (item >= it->second.items.size()) return std::nullopt;
  return text::Left(it->second.items[item].text, maxChars);
}

// --- memory blocks ---------------------------------------------------------------------------

Address SimBlocks::AllocateBlock(std::uint32_t size, Pid process, BlockKind kind) {
  d_.RunLateMessages();
  if (size == 0 || !d_.processes.count(process)) return 0;
  SimBlock b;
  b.target = process;
  b.owner = kind == BlockKind::SystemCopied ? d_.programPid : process;
  b.kind = kind;
  b.bytes.assign(size, 0);
  const Address a = d_.nextAddress;
  d_.nextAddress += (static_cast<Address>(size) + 0xFFF) & ~static_cast<Address>(0xFFF);
  d_.blocks[a] = std::move(b);
  return a;
}

bool SimBlocks::CopyToBlock(Address block, std::span<const std::uint8_t> bytes, Pid process) {
  d_.RunLateMessages();
  auto it = d_.blocks.find(block);
  if (it == d_.blocks.end() || it->second.target != process || bytes.size() > it->second.bytes.size()) return false;
  std::copy(bytes.begin(), bytes.end(), it->second.bytes.begin());
  return true;
}

bool SimBlocks::CopyFromBlock(Address block, std::span<std::uint8_t> bytes, Pid process) {
  d_.RunLateMessages();
  auto it = d_.blocks.find(block);
  if (it == d_.blocks.end() || it->second.target != process || bytes.size() > it->second.bytes.size()) return false;
  std::copy_n(it->second.bytes.begin(), bytes.size(), bytes.begin());
  return true;
}

bool SimBlocks::FreeBlock(Address block, Pid process) {
  d_.RunLateMessages();
  auto it = d_.blocks.find(block);
  if (it == d_.blocks.end() || it->second.target != process) return false;
  d_.releasedBlocks[block] = it->second.bytes.size();
  d_.blocks.erase(it);
  return true;
}

// --- accessibility -----------------------------------------------------------------------

namespace {
// An accessibility call is served by the thread of the window it concerns (the system asks
// the window for its object, and the object reads the window). The backend waits for it at
// most kAccessibleWait; false when it did not come back in time (the call then finishes by
// itself later, and what it brings back is released by the backend).
bool WaitForThread(SimDesktop& d, Hwnd window) {
  auto* w = d.Window(window);
  if (!w || w->pid == d.programPid) return true;
  const Micros now = d.now();
  const Micros done = d.FreeAt(d.ThreadOf(*w), now) + w->AnswerCost(0);
  if (done - now > SimDesktop::kAccessibleWait) {
    d.Record({{"ev", "accessible_timed_out"}, {"window", w->id}});
    d.accessibleCallsLeftBehind.push_back(done);
    d.threads[d.ThreadOf(*w)].busyUntil = done;  // the thread still works on it
    d.Advance(SimDesktop::kAccessibleWait);
    return false;
  }
  if (done > now) d.Advance(done - now);
  return true;
}

class SimAccessibleObject final : public AccessibleObject {
 public:
  SimAccessibleObject(SimDesktop& d, Hwnd window, SimAccessible a) : d_(d), window_(window), a_(std::move(a)) {
    ++d_.accessibleObjectsAlive;
  }
  ~SimAccessibleObject() override { --d_.accessibleObjectsAlive; }
  SimAccessibleObject(const SimAccessibleObject&) = delete;
  SimAccessibleObject& operator=(const SimAccessibleObject&) = delete;
  std::optional<std::string> Name() override {
    if (!Answered()) return std::nullopt;
    // The system's accessibility code reads the name with WM_GETTEXT into a buffer of its
    // own and walks as many characters as the window says it wrote.
    if (auto* w = d_.Window(window_); w && w->textAnswer &&
                                      (*w->textAnswer < 0 || *w->textAnswer >= kAccessibleTextChars)) {
      d_.Record({{"ev", "accessibility_fault"}, {"window", w->id}});
      throw ProcessEnded{"fault in the accessibility layer"};
    }
    return Read(a_.name, "name");
  }
  std::optional<std::int32_t> Role() override {
    if (!Answered()) return std::nullopt;
    if (a_.failing.count("role") || !a_.role) return std::nullopt;
    return a_.role;
  }
  std::optional<std::string> Description() override { return Read(a_.description, "description"); }
  std::optional<std::string> Value() override { return Read(a_.value, "value"); }
  // An object the scenario gives no state answers none, without asking its program.
  std::optional<std::int32_t> State() override {
    if (!a_.state) return std::nullopt;
    if (!Answered() || a_.failing.count("state")) return std::nullopt;
    return a_.state;
  }
  bool TimedOut() const override { return timedOut_; }

 private:
  bool Answered() {
    if (!timedOut_ && !WaitForThread(d_, window_)) timedOut_ = true;
    return !timedOut_;
  }
  std::optional<std::string> Read(const std::optional<std::string>& v, const char* what) {
    if (!Answered()) return std::nullopt;
    if (a_.failing.count(what) || !v) return std::nullopt;
    return v;
  }
  SimDesktop& d_;
  Hwnd window_;
  SimAccessible a_;
  bool timedOut_ = false;
};

// Role texts as the accessibility layer of an English system gives them, from role 1 on;
// a role without a text (0, or one the system does not know) makes the call fail.
const char* RoleName(std::int32_t role) {
  static const char* const kRoles[] = {
      nullptr, "title bar", "menu bar", "scroll bar", "grip", "sound", "cursor", "caret",
      "alert", "window", "client", "popup menu", "menu item", "tool tip", "application", "document",
      "pane", "chart", "dialog", "border", "grouping", "separator", "tool bar", "status bar",
      "table", "column header", "row header", "column", "row", "cell", "link", "help balloon",
      "character", "list", "list item", "outline", "outline item", "page tab", "property page", "indicator",
      "graphic", "text", "editable text", "push button", "check box", "radio button", "combo box", "drop down",
      "progress bar", "dial", "hot key field", "slider", "spin box", "diagram", "animation", "equation",
      "drop down button", "menu button", "grid drop down button", "white space", "page tab list", "clock",
      "split button", "IP address", "outline button"};
  if (role < 0 || role >= static_cast<std::int32_t>(std::size(kRoles))) return nullptr;
  return kRoles[role];
}

}  // namespace

std::string StripMnemonics(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') out.push_back('&'), ++i;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

AccessibleAtPoint SimAccess::AccessibleObjectFromPoint(Point screen) {
  d_.RunLateMessages();
  // Every worker is left behind: no call is made until one has come back.
  std::erase_if(d_.accessibleCallsLeftBehind, [&](Micros back) { return back <= d_.now(); });
  if (d_.accessibleCallsLeftBehind.size() >= static_cast<std::size_t>(kMaxAccessibleCallsLeftBehind)) {
    d_.Record({{"ev", "accessible_no_worker"}});
    return {nullptr, false, true};
  }
  const Hwnd h = d_.WindowAt(screen);
  if (!WaitForThread(d_, h)) return {nullptr, true};
  auto* w = d_.Touch(h);
  if (!w || w->noAccessible) return {};
  // The system asks the window's object in the window's own pixels.
  const Point client = d_.ToWindowPixels(*w, Point{screen.x - w->rect.left, screen.y - w->rect.top});
  if (w->control) {
    if (auto a = w->control->AccessibleAt(d_, *w, client)) return {std::make_unique<SimAccessibleObject>(d_, h, *a)};
  }
  for (const auto& [rect, a] : w->accessibleParts) {
    if (rect.Contains(client)) return {std::make_unique<SimAccessibleObject>(d_, h, a)};
  }
  if (w->accessible) return {std::make_unique<SimAccessibleObject>(d_, h, *w->accessible)};
  // The system's default object for a window: its client area, named by its text.
  SimAccessible a;
  a.role = 10;
  a.name = StripMnemonics(w->text);
  return {std::make_unique<SimAccessibleObject>(d_, h, a)};
}

std::optional<std::string> SimAccess::GetRoleText(std::int32_t role, int bufferChars) {
  if (bufferChars <= 0) return std::nullopt;
  if (auto it = d_.roleTexts.find(role); it != d_.roleTexts.end()) return text::Left(it->second, bufferChars - 1);
  const char* name = RoleName(role);
  if (!name) return std::nullopt;
  return text::Left(name, bufferChars - 1);
}

}  // namespace orv::sim
