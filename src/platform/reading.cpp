#include "platform/reading.h"

#include "text/text.h"

namespace orv {

const char* RoleWords(Role role) {
  switch (role) {
    case Role::Other: return "";
    case Role::Window: return "window";
    case Role::Dialog: return "dialog";
    case Role::Panel: return "panel";
    case Role::Label: return "label";
    case Role::Image: return "image";
    case Role::Link: return "link";
    case Role::Heading: return "heading";
    case Role::Button: return "push button";
    case Role::ToggleButton: return "toggle button";
    case Role::CheckBox: return "check box";
    case Role::RadioButton: return "radio button";
    case Role::MenuBar: return "menu bar";
    case Role::Menu: return "menu";
    case Role::MenuItem: return "menu item";
    case Role::CheckMenuItem: return "check menu item";
    case Role::RadioMenuItem: return "radio menu item";
    case Role::ToolBar: return "tool bar";
    case Role::StatusBar: return "status bar";
    case Role::PageTabList: return "page tab list";
    case Role::PageTab: return "page tab";
    case Role::List: return "list";
    case Role::ListEntry: return "list item";
    case Role::Table: return "table";
    case Role::TableCell: return "table cell";
    case Role::Tree: return "tree";
    case Role::TreeItem: return "tree item";
    case Role::IconView: return "icon view";
    case Role::Icon: return "icon";
    case Role::TextField: return "text";
    case Role::PasswordText: return "password text";
    case Role::Document: return "document";
    case Role::Terminal: return "terminal";
    case Role::Paragraph: return "paragraph";
    case Role::SpinButton: return "spin button";
    case Role::ComboBox: return "combo box";
    case Role::ScrollBar: return "scroll bar";
    case Role::Slider: return "slider";
    case Role::ProgressBar: return "progress bar";
    case Role::Separator: return "separator";
    case Role::TaskBar: return "task bar";
    case Role::Desktop: return "desktop";
  }
  return "";
}

bool IsTextRole(Role role) {
  switch (role) {
    case Role::TextField:
    case Role::PasswordText:
    case Role::Document:
    case Role::Terminal:
    case Role::Paragraph:
      return true;
    default:
      return false;
  }
}

std::string StateWords(StateSet states) {
  std::string out;
  auto add = [&](const char* words) {
    if (!out.empty()) out += ", ";
    out += words;
  };
  if (states.Has(State::PartlyChecked)) {
    add("partly checked");
  } else if (states.Has(State::Checked)) {
    add("checked");
  } else if (states.Has(State::Checkable)) {
    add("not checked");
  }
  if (states.Has(State::Pressed)) add("pressed");
  if (states.Has(State::Expandable)) add(states.Has(State::Expanded) ? "expanded" : "collapsed");
  if (states.Has(State::Unavailable)) add("unavailable");
  return out;
}

std::string ReadingService::ClassInWords(const std::string& className, const PrepareText& prepare) {
  return text::ToLower(prepare(className));
}

}  // namespace orv
