#include "platform/windows/windows_classes.h"

#include "text/text.h"

namespace orv {

namespace {
// The role a class's words name, for the rules that go by role (a tree item's name stands
// for it, a text keeps its line, Ctrl names a combo box by its class). Every class whose
// name holds "button" is a button here, whatever its style: it is said as one.
Role RoleOfClass(const std::string& c, ObjectKind kind) {
  using text::Contains;
  switch (kind) {
    case ObjectKind::Icon: return Role::IconView;
    case ObjectKind::ListEntry: return Role::List;
    case ObjectKind::Document: return Role::Document;
    case ObjectKind::TextField: return Role::TextField;
    case ObjectKind::Button: return Role::Button;
    case ObjectKind::Other: break;
  }
  if (Contains(c, "treeview")) return Role::Tree;
  if (Contains(c, "combo")) return Role::ComboBox;
  if (Contains(c, "list")) return Role::List;
  if (Contains(c, "edit") || Contains(c, "text")) return Role::TextField;
  if (Contains(c, "menu")) return Role::Menu;
  if (Contains(c, "shell_tray")) return Role::TaskBar;
  if (Contains(c, "scrollbar")) return Role::ScrollBar;
  if (c == "static") return Role::Label;
  return Role::Other;
}
}  // namespace

ObjectKind ChooseClassReader(const std::string& c, bool multiLine) {
  using text::Contains;
  if (Contains(c, "list")) {
    if (Contains(c, "view")) return ObjectKind::Icon;
    if (Contains(c, "box")) return ObjectKind::ListEntry;
    return ObjectKind::Other;
  }
  if (Contains(c, "combo") || Contains(c, "treeview")) return ObjectKind::Other;
  if (Contains(c, "edit")) {
    if (Contains(c, "rich")) return ObjectKind::Document;
    if (Contains(c, "box") || Contains(c, "editcontrol")) return ObjectKind::TextField;
    // The system's own text field: with several lines it is read like any other text
    // field, so that the line under the pointer is heard, not always the first one.
    if (c == "edit" && multiLine) return ObjectKind::TextField;
    return ObjectKind::Other;
  }
  if (Contains(c, "text")) return ObjectKind::TextField;
  if (Contains(c, "button")) return ObjectKind::Button;
  return ObjectKind::Other;  // "static" and every class not known otherwise
}

ObjectDescription DescribeWindowClass(const std::string& className) {
  using text::Contains;
  const std::string lower = text::ToLower(className);
  ObjectDescription d;
  d.className = className;
  d.classKey = className;
  d.kind = ChooseClassReader(lower);
  d.role = RoleOfClass(lower, d.kind);
  // A field's line is kept while the pointer stays over windows whose class names a text.
  d.keepsLine = Contains(lower, "text") || Contains(lower, "edit");
  // A menu class gets its own reader after an open menu's item. The class is looked at as
  // it is written, and without regard to case only when the pointer arrives on it.
  if (Contains(className, "menu")) {
    d.menu = MenuClass::Yes;
  } else if (Contains(lower, "menu")) {
    d.menu = MenuClass::OnlyWhenNew;
  }
  d.nameStandsForIt = Contains(lower, "treeview");
  d.ctrlSaysClass = Contains(lower, "combo");
  return d;
}

namespace {
constexpr std::int32_t kRoleMenuItem = 0x0C;
constexpr std::int32_t kRoleOutlineItem = 0x24;
constexpr std::int32_t kRolePushButton = 0x2B;
constexpr std::int32_t kRoleCheckButton = 0x2C;
constexpr std::int32_t kRoleRadioButton = 0x2D;
constexpr std::int32_t kRoleComboBox = 0x2E;
constexpr std::int32_t kRoleButtonDropDown = 0x38;
constexpr std::int32_t kRoleButtonMenu = 0x39;
constexpr std::int32_t kStateUnavailable = 0x1;
constexpr std::int32_t kStatePressed = 0x8;
constexpr std::int32_t kStateChecked = 0x10;
constexpr std::int32_t kStateMixed = 0x20;
constexpr std::int32_t kStateExpanded = 0x200;
constexpr std::int32_t kStateCollapsed = 0x400;
}  // namespace

bool RoleHasStates(std::int32_t role) {
  switch (role) {
    case kRoleMenuItem:
    case kRoleOutlineItem:
    case kRolePushButton:
    case kRoleCheckButton:
    case kRoleRadioButton:
    case kRoleComboBox:
    case kRoleButtonDropDown:
    case kRoleButtonMenu:
      return true;
    default:
      return false;
  }
}

StateSet StatesFromAccessible(std::int32_t role, std::int32_t bits) {
  StateSet s;
  if (!RoleHasStates(role)) return s;
  if (role == kRoleCheckButton || role == kRoleRadioButton) s.Add(State::Checkable);
  if (bits & kStateMixed) {
    s.Add(State::PartlyChecked);
  } else if (bits & kStateChecked) {
    s.Add(State::Checked);
  }
  if ((bits & kStatePressed) && role == kRolePushButton) s.Add(State::Pressed);
  if (bits & (kStateExpanded | kStateCollapsed)) s.Add(State::Expandable);
  if (bits & kStateExpanded) s.Add(State::Expanded);
  if (bits & kStateUnavailable) s.Add(State::Unavailable);
  return s;
}

std::string ClassNameInWords(const std::string& className, const std::function<std::string(const std::string&)>& prepare) {
  std::string t = text::ReplaceEach(className, {{"ComboLBox", "OpenCombobox"},
                                         {"bar", "Bar"},
                                         {"iexplore", "internet explorer"},
                                         {"box", "Box"},
                                         {"edit", "Edit"}});
  t = text::ToLower(prepare(t));
  // "Mso" without regard to case: the text is in lower case by now.
  t = text::ReplaceEach(t, {{"mso", " M S O "},
                     {"thunder", ""},
                     {"afx", " A F X "},
                     {"vba", " V B A-   "},
                     {"vb", " V B "},
                     {"sys", ""}});
  // The system's own windows by the names people know them by.
  return text::ReplaceEach(t, {{"shell_ tray wnd", "Tasck-Bar"},
                        {"tray notify wnd", "Siss-Tray"},
                        {"re bar window 3  2", "Ree-Bar"},
                        {"tool bar window 3  2", "Tool-Bar"}});
}

}  // namespace orv
