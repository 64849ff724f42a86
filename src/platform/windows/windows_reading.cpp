// The Windows reading service: identification, window texts, areas, the desktop's icon view,
// menus and the accessible object. Lists and text fields are read in windows_lists.cpp and
// windows_text_fields.cpp.
#include "platform/windows/windows_reading.h"

#include "platform/windows/win_constants.h"
#include "platform/windows/transfer.h"
#include "text/text.h"

namespace orv {

namespace {
constexpr int kClassNameChars = 2047;     // the class name of the window under the pointer
constexpr int kWalkClassNameChars = 512;  // class names read during the parent walk
constexpr int kMaxParentLevels = 65;
constexpr int kRoleTextChars = 128;
constexpr int kMenuTextChars = 255;
// Ancestors looked at for a list view's caption.
constexpr int kCaptionLevels = 33;
// Windows of one class looked at under one parent while the icon view is looked for.
constexpr int kWindowsLookedAt = 256;

bool IsTaskBarClass(const std::string& className) {
  return text::Contains(text::ToLower(text::Trim(className)), "shell_tray");
}

// The text up to (not including) the first NUL character.
std::string UpToNul(std::string s) {
  if (auto nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
  return s;
}
}  // namespace

WindowsReading::WindowsReading(const WindowsSystem& system) : guard_(system) {}

void WindowsReading::BeginReading() { guard_.CheckProbes(); }

// The blocks lent to a program that has answered since go back to it while the user rests.
void WindowsReading::TidyAtRest() { guard_.CheckProbes(); }

// Each control is a window of its own: the window under the point is the object, and its
// class says what it is.
ObjectDescription WindowsReading::DescribeAt(Point screen) {
  const Hwnd window = windows().WindowFromPoint(screen);
  // A point not yet confirmed (see AnswerGuard::PointConfirmed) may be one the pointer left
  // long ago: no window lies there for this identification, so nothing is said for it.
  pointConfirmed_ = guard_.PointConfirmed(screen);
  if (!pointConfirmed_) return ObjectDescription{};
  std::string className;
  if (auto name = windows().GetClassName(window, kClassNameChars)) className = *name;
  ObjectDescription found = DescribeWindowClass(className);
  found.object = window;
  found.window = window;
  return found;
}

AccessibleProperties WindowsReading::AccessibleAt(Point screen) {
  auto& a = access();
  AccessibleProperties found;
  if (!pointConfirmed_) return found;
  // Released on every reading, whatever was read.
  std::unique_ptr<AccessibleObject> object = a.AccessibleObjectFromPoint(screen).object;
  if (object) {
    if (auto name = object->Name()) found.name = *name;
  }
  std::int32_t role = 0;
  if (object) {
    if (auto r = object->Role()) role = *r;
  }
  if (auto roleText = a.GetRoleText(role, kRoleTextChars)) found.role = UpToNul(*roleText);
  if (object) {
    if (auto description = object->Description()) found.description = *description;
  }
  if (object) {
    if (auto value = object->Value()) found.value = *value;
  }
  // The states, of the objects that have some a user needs.
  if (object && RoleHasStates(role)) {
    if (auto state = object->State()) found.states = StatesFromAccessible(role, *state);
  }
  return found;
}

bool WindowsReading::Answering(Hwnd window) { return guard_.Answering(window); }

WindowArea WindowsReading::AreaOf(Hwnd window, const DesktopView& desktop) {
  auto& w = windows();
  auto isDesktopView = [&](Hwnd h) { return h == desktop.icons || h == desktop.host; };
  WindowArea area;
  Hwnd current = window;
  for (int level = 0; level < kMaxParentLevels; ++level) {
    const Hwnd parent = w.GetParent(current);
    if (parent == 0) {
      // Of all top-level windows only the task bar is an area; any other is kept for the
      // Ctrl+Shift announcement.
      auto className = w.GetClassName(current, kWalkClassNameChars);
      if (className && IsTaskBarClass(*className)) {
        area.place = WindowArea::Place::TaskBar;
      } else {
        area.topLevel = current;
      }
      return area;
    }
    if (isDesktopView(current)) return area;
    if (isDesktopView(parent)) {
      const std::string windowText = WindowText(current);
      std::string className;
      if (auto name = w.GetClassName(current, kWalkClassNameChars)) className = *name;
      if (IsTaskBarClass(className)) {
        area.place = WindowArea::Place::TaskBar;
        return area;
      }
      area.place = WindowArea::Place::OnDesktop;
      area.caption = text::IsBlank(windowText) ? text::Trim(className) : text::Trim(windowText);
      return area;
    }
    current = parent;
  }
  return area;
}

std::string WindowsReading::WindowText(Hwnd window) {
  auto& w = windows();
  std::int64_t length = 0;
  if (auto r = w.SendMessage(window, win::WM_GETTEXTLENGTH, 0, 0)) length = *r;
  if (length <= 0) return "";
  const Pid process = w.GetWindowProcessId(window);
  // The copies count characters in 16 bits: a text of 32767 characters or more cannot be
  // copied, so its block is never made and the text comes from GetWindowText below. The
  // length is the other program's word: no buffer is made larger than the copies could
  // have taken, whatever it says (a text of millions of characters, a garbage number).
  const bool copyable = length < static_cast<std::int64_t>(transfer::kMaxCopy);
  const auto units = copyable ? static_cast<std::size_t>(length) + 1 : transfer::kMaxCopy;
  std::string result;
  if (copyable) {
    // A buffer of blanks; what the window writes replaces its start. The system copies
    // the text between the processes, and the block's size is the message's limit.
    std::vector<std::uint8_t> buffer = transfer::Utf16Bytes(std::u16string(units, u' '));
    transfer::ScopedBlock block(blocks(), static_cast<std::uint32_t>(buffer.size()), process,
                                BlockKind::SystemCopied);
    if (block.CopyTextTo(buffer)) {
      w.SendMessage(window, win::WM_GETTEXT, units, block.argument());
      block.CopyTextFrom(buffer);
    }
    block.Release();
    result = text::FromUtf16(transfer::Utf16FromBytes(buffer));
  }
  if (text::IsBlank(result)) {
    if (auto fallback = w.GetWindowText(window, static_cast<int>(units))) {
      result = text::Left(*fallback, length);
    }
  }
  return result;
}

std::string WindowsReading::AncestorCaption(Hwnd window, Hwnd stopAt) {
  Hwnd level = window;
  for (int i = 0; i < kCaptionLevels; ++i) {
    const Hwnd parent = windows().GetParent(level);
    if (parent == 0 || parent == stopAt) break;
    const std::string caption = text::Trim(WindowText(parent));
    if (!caption.empty()) return caption;
    level = parent;
  }
  return "";
}

// The icon view is the "SHELLDLL_DefView" window that holds a "SysListView32". Explorer
// keeps it under "Progman" on the classic desktop, under a "WorkerW" child of Progman on
// current Windows 11, and under a top-level "WorkerW" window on Windows 10 with a
// wallpaper slideshow (where another WorkerW only paints the wallpaper); it is looked for
// in that order.
DesktopView WindowsReading::FindDesktopView() {
  auto& w = windows();
  DesktopView found;
  // Windows of one class among one parent's children, however many the system reports.
  auto each = [&](Hwnd parent, const char* className, auto&& visit) {
    Hwnd child = 0;
    for (int i = 0; i < kWindowsLookedAt; ++i) {
      child = w.FindWindowEx(parent, child, className);
      if (child == 0 || visit(child)) return child != 0;
    }
    return false;
  };
  auto holdsView = [&](Hwnd host) {
    return each(host, "SHELLDLL_DefView", [&](Hwnd view) {
      const Hwnd list = w.FindWindowEx(view, 0, "SysListView32");
      if (list == 0) return false;
      found = DesktopView{view, list};
      return true;
    });
  };
  const Hwnd manager = w.FindWindow("Progman", "Program Manager");
  if (manager != 0 && (holdsView(manager) || each(manager, "WorkerW", holdsView))) return found;
  each(0, "WorkerW", holdsView);
  return found;
}

std::optional<std::string> WindowsReading::MenuItemAt(Point screen, Hwnd window, const AccessibleSeen& object) {
  // The accessibility layer already knows a menu item when it sees one.
  if (text::Contains(text::ToLower(object.properties.role), "menu")) return object.properties.name;
  auto& w = windows();
  MenuHandle menu = w.GetMenu(window);
  if (menu == 0) {
    // An open pop-up menu is a window of the system's menu class, which has no menu of its
    // own: it tells the menu it shows when asked. The number is the other program's word,
    // so it is used only when it names a menu.
    const auto className = w.GetClassName(window, kWalkClassNameChars);
    if (!className || *className != "#32768") return std::nullopt;
    const auto shown = w.SendMessage(window, win::MN_GETHMENU, 0, 0);
    if (!shown || *shown == 0 || !w.IsMenu(static_cast<MenuHandle>(*shown))) return std::nullopt;
    menu = static_cast<MenuHandle>(*shown);
  } else {
    // For a window with a menu bar, the first drop-down menu of the bar.
    const MenuHandle dropDown = w.GetSubMenu(menu, 0);
    if (w.IsMenu(dropDown)) menu = dropDown;
    // GetMenu of a child window gives its control identifier; 0 and 1 end here.
    if (static_cast<std::int32_t>(static_cast<std::uint32_t>(menu)) <= 1) return std::nullopt;
  }
  if (screen.y == 0) screen.y = 1;
  const std::int32_t item = w.MenuItemFromPoint(window, menu, screen);
  if (item <= -1) return std::nullopt;
  std::string itemText;  // a separator has none
  if (auto s = w.GetMenuString(menu, static_cast<std::uint32_t>(item), kMenuTextChars, win::MF_BYPOSITION)) {
    itemText = *s;
  }
  if (!text::IsBlank(object.text)) itemText = object.text;
  return text::Remove(itemText, "&");
}

// The system's own "Edit" is a text field only with several lines: its style says.
ObjectKind WindowsReading::ConfirmKind(const ObjectDescription& object) {
  const std::string lower = text::ToLower(object.className);
  if (lower != "edit") return object.kind;
  auto style = windows().GetWindowStyle(object.window);
  return ChooseClassReader(lower, style && (*style & win::ES_MULTILINE) != 0);
}

std::string WindowsReading::ClassInWords(const std::string& className, const PrepareText& prepare) {
  return ClassNameInWords(className, prepare);
}

ScrollBarPart WindowsReading::ScrollBarPartOf(const AccessibleProperties& object) {
  const std::string name = text::ToLower(object.name);
  if (text::Contains(name, "position")) return ScrollBarPart::Thumb;
  if (text::Contains(name, "page up") || text::Contains(name, "line up")) return ScrollBarPart::Up;
  if (text::Contains(name, "page down") || text::Contains(name, "line down")) return ScrollBarPart::Down;
  return ScrollBarPart::None;
}

bool WindowsReading::IsScrollBar(const AccessibleProperties& object) {
  return text::Contains(text::ToLower(object.role), "scroll bar");
}

}  // namespace orv
