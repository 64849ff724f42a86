// Windows, input, menus, memory blocks and accessibility of the simulated desktop.
#include <algorithm>
#include <cstring>

#include "platform/sim/sim_parts.h"
#include "platform/win_constants.h"
#include "text/text.h"

namespace orv::sim {

// --- windows and input ---------------------------------------------------------------------

std::optional<Point> SimWindows::GetCursorPos() { return d_.PointerAt(d_.now()); }

std::optional<std::int16_t> SimWindows::GetAsyncKeyState(int virtualKey) { return d_.QueryKey(virtualKey); }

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

std::optional<std::string> SimWindows::GetWindowText(Hwnd window, int bufferChars) {
  auto* w = d_.Touch(window);
  if (!w || bufferChars <= 0) return std::nullopt;
  // For a window of another process the system returns the stored caption, which only
  // top-level windows have here; the text of another process's control stays unread.
  std::string caption = (w->parent == 0 || w->pid == d_.programPid) ? w->text : std::string();
  auto end = caption.find('\0');
  if (end != std::string::npos) caption.resize(end);
  return text::Left(caption, bufferChars - 1);
}

std::optional<Point> SimWindows::ScreenToClient(Hwnd window, Point screen) {
  auto* w = d_.Touch(window);
  if (!w) return std::nullopt;
  return Point{screen.x - w->rect.left, screen.y - w->rect.top};
}

Pid SimWindows::GetWindowProcessId(Hwnd window) {
  auto* w = d_.Touch(window);
  return w ? w->pid : 0;
}

std::optional<bool> SimWindows::IsProcess64Bit(Pid process) {
  auto it = d_.processes.find(process);
  if (it == d_.processes.end()) return std::nullopt;
  return it->second.is64;
}

std::optional<std::int64_t> SimWindows::SendMessage(Hwnd window, std::uint32_t message, std::uint64_t wParam,
                                                    std::int64_t lParam) {
  auto* w = d_.Touch(window);
  if (!w) return std::nullopt;
  if (w->control) {
    if (auto r = w->control->OnMessage(d_, *w, message, wParam, lParam)) return r;
    w = d_.Window(window);
    if (!w) return std::nullopt;
  }
  const std::u16string units = text::ToUtf16(w->text);
  switch (message) {
    case win::WM_GETTEXTLENGTH:
      return static_cast<std::int64_t>(units.size());
    case win::WM_GETTEXT: {
      auto* buf = d_.MessageBuffer(*w, static_cast<Address>(lParam), true);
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
      return static_cast<std::int64_t>(n);
    }
    default:
      return 0;
  }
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
  auto it = d_.blocks.find(block);
  if (it == d_.blocks.end() || it->second.target != process || bytes.size() > it->second.bytes.size()) return false;
  std::copy(bytes.begin(), bytes.end(), it->second.bytes.begin());
  return true;
}

bool SimBlocks::CopyFromBlock(Address block, std::span<std::uint8_t> bytes, Pid process) {
  auto it = d_.blocks.find(block);
  if (it == d_.blocks.end() || it->second.target != process || bytes.size() > it->second.bytes.size()) return false;
  std::copy_n(it->second.bytes.begin(), bytes.size(), bytes.begin());
  return true;
}

bool SimBlocks::FreeBlock(Address block, Pid process) {
  auto it = d_.blocks.find(block);
  if (it == d_.blocks.end() || it->second.target != process) return false;
  d_.blocks.erase(it);
  return true;
}

// --- accessibility -----------------------------------------------------------------------

namespace {
class SimAccessibleObject final : public AccessibleObject {
 public:
  SimAccessibleObject(SimDesktop& d, SimAccessible a) : d_(d), a_(std::move(a)) { ++d_.accessibleObjectsAlive; }
  ~SimAccessibleObject() override { --d_.accessibleObjectsAlive; }
  SimAccessibleObject(const SimAccessibleObject&) = delete;
  SimAccessibleObject& operator=(const SimAccessibleObject&) = delete;
  std::optional<std::string> Name() override { return Read(a_.name, "name"); }
  std::optional<std::int32_t> Role() override {
    if (a_.failing.count("role") || !a_.role) return std::nullopt;
    return a_.role;
  }
  std::optional<std::string> Description() override { return Read(a_.description, "description"); }
  std::optional<std::string> Value() override { return Read(a_.value, "value"); }

 private:
  std::optional<std::string> Read(const std::optional<std::string>& v, const char* what) {
    if (a_.failing.count(what) || !v) return std::nullopt;
    return v;
  }
  SimDesktop& d_;
  SimAccessible a_;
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

// The name the system gives a window's default object: its text without the mnemonic
// marks ("&&" stands for one "&").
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
}  // namespace

std::unique_ptr<AccessibleObject> SimAccess::AccessibleObjectFromPoint(Point screen) {
  const Hwnd h = d_.WindowAt(screen);
  auto* w = d_.Touch(h);
  if (!w || w->noAccessible) return nullptr;
  const Point client{screen.x - w->rect.left, screen.y - w->rect.top};
  if (w->control) {
    if (auto a = w->control->AccessibleAt(d_, *w, client)) return std::make_unique<SimAccessibleObject>(d_, *a);
  }
  for (const auto& [rect, a] : w->accessibleParts) {
    if (rect.Contains(client)) return std::make_unique<SimAccessibleObject>(d_, a);
  }
  if (w->accessible) return std::make_unique<SimAccessibleObject>(d_, *w->accessible);
  // The system's default object for a window: its client area, named by its text.
  SimAccessible a;
  a.role = 10;
  a.name = StripMnemonics(w->text);
  return std::make_unique<SimAccessibleObject>(d_, a);
}

std::optional<std::string> SimAccess::GetRoleText(std::int32_t role, int bufferChars) {
  if (bufferChars <= 0) return std::nullopt;
  if (auto it = d_.roleTexts.find(role); it != d_.roleTexts.end()) return text::Left(it->second, bufferChars - 1);
  const char* name = RoleName(role);
  if (!name) return std::nullopt;
  return text::Left(name, bufferChars - 1);
}

}  // namespace orv::sim
