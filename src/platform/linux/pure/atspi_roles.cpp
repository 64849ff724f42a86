#include "platform/linux/pure/atspi_roles.h"

#include <array>

namespace orv::lin {

namespace {
// By AT-SPI role number, from 0 (an invalid role) to the last one defined.
constexpr std::array<const char*, 130> kRoleWords = {
    "invalid",
    "accelerator label",
    "alert",
    "animation",
    "arrow",
    "calendar",
    "canvas",
    "check box",
    "check menu item",
    "color chooser",
    "column header",
    "combo box",
    "date editor",
    "desktop icon",
    "desktop frame",
    "dial",
    "dialog",
    "directory pane",
    "drawing area",
    "file chooser",
    "filler",
    "focus traversable",
    "font chooser",
    "frame",
    "glass pane",
    "html container",
    "icon",
    "image",
    "internal frame",
    "label",
    "layered pane",
    "list",
    "list item",
    "menu",
    "menu bar",
    "menu item",
    "option pane",
    "page tab",
    "page tab list",
    "panel",
    "password text",
    "popup menu",
    "progress bar",
    "push button",
    "radio button",
    "radio menu item",
    "root pane",
    "row header",
    "scroll bar",
    "scroll pane",
    "separator",
    "slider",
    "spin button",
    "split pane",
    "status bar",
    "table",
    "table cell",
    "table column header",
    "table row header",
    "tearoff menu item",
    "terminal",
    "text",
    "toggle button",
    "tool bar",
    "tool tip",
    "tree",
    "tree table",
    "unknown",
    "viewport",
    "window",
    "extended",
    "header",
    "footer",
    "paragraph",
    "ruler",
    "application",
    "autocomplete",
    "editbar",
    "embedded",
    "entry",
    "chart",
    "caption",
    "document frame",
    "heading",
    "page",
    "section",
    "redundant object",
    "form",
    "link",
    "input method window",
    "table row",
    "tree item",
    "document spreadsheet",
    "document presentation",
    "document text",
    "document web",
    "document email",
    "comment",
    "list box",
    "grouping",
    "image map",
    "notification",
    "info bar",
    "level bar",
    "title bar",
    "block quote",
    "audio",
    "video",
    "definition",
    "article",
    "landmark",
    "log",
    "marquee",
    "math",
    "rating",
    "timer",
    "static",
    "math fraction",
    "math root",
    "subscript",
    "superscript",
    "description list",
    "description term",
    "description value",
    "footnote",
    "content deletion",
    "content insertion",
    "mark",
    "suggestion",
    "push button menu"
};

bool Has(std::uint64_t mask, int state) { return state >= 0 && state < 64 && (mask >> state) & 1u; }
}  // namespace

const char* AtspiRoleWords(std::int32_t role) {
  if (role < 0 || role >= static_cast<std::int32_t>(kRoleWords.size())) return "";
  return kRoleWords[static_cast<std::size_t>(role)];
}

orv::Role RoleOfAtspi(std::int32_t role) {
  using orv::Role;
  switch (role) {
    case 7: return Role::CheckBox;
    case 8: return Role::CheckMenuItem;
    case 11: return Role::ComboBox;
    case 13: return Role::Icon;          // desktop icon
    case 14: return Role::Desktop;       // desktop frame
    case 15: return Role::Slider;        // dial
    case 16: return Role::Dialog;
    case 23: return Role::Window;        // frame
    case 26: return Role::Icon;
    case 27: return Role::Image;
    case 29: return Role::Label;
    case 30: return Role::IconView;      // layered pane: an icon view's
    case 31: return Role::List;
    case 32: return Role::ListEntry;
    case 33: return Role::Menu;
    case 34: return Role::MenuBar;
    case 35: return Role::MenuItem;
    case 37: return Role::PageTab;
    case 38: return Role::PageTabList;
    case 39: return Role::Panel;
    case 40: return Role::PasswordText;
    case 41: return Role::Menu;          // popup menu
    case 42: return Role::ProgressBar;
    case 43: return Role::Button;
    case 44: return Role::RadioButton;
    case 45: return Role::RadioMenuItem;
    case 48: return Role::ScrollBar;
    case 50: return Role::Separator;
    case 51: return Role::Slider;
    case 52: return Role::SpinButton;
    case 54: return Role::StatusBar;
    case 55: return Role::Table;
    case 56: return Role::TableCell;
    case 59: return Role::MenuItem;      // tearoff menu item
    case 60: return Role::Terminal;
    case 61: return Role::TextField;     // text
    case 62: return Role::ToggleButton;
    case 63: return Role::ToolBar;
    case 65: return Role::Tree;
    case 66: return Role::Table;         // tree table
    case 69: return Role::Window;
    case 73: return Role::Paragraph;
    case 79: return Role::TextField;     // entry
    case 82: return Role::Document;      // document frame
    case 83: return Role::Heading;
    case 88: return Role::Link;
    case 91: return Role::TreeItem;
    case 92:                             // document spreadsheet, presentation, text, web, email
    case 93:
    case 94:
    case 95:
    case 96: return Role::Document;
    case 98: return Role::List;          // list box
    case 103: return Role::ProgressBar;  // level bar
    case 116: return Role::Label;        // static
    case 129: return Role::Button;       // push button menu
    default: return Role::Other;
  }
}

orv::StateSet StatesOfAtspi(std::int32_t role, std::uint64_t mask) {
  using orv::Role;
  using orv::State;
  namespace st = atspi_state;
  orv::StateSet s;
  // An older helper sends no states.
  if (mask == 0) return s;
  const Role r = RoleOfAtspi(role);
  const bool checkable = r == Role::CheckBox || r == Role::RadioButton || r == Role::CheckMenuItem ||
                         r == Role::RadioMenuItem;
  if (r == Role::ToggleButton) {
    // A toggle is pressed or not; GTK says so with "checked" or "pressed".
    if (Has(mask, st::kChecked) || Has(mask, st::kPressed)) s.Add(State::Pressed);
  } else if (checkable || (Has(mask, st::kCheckable) && r != Role::Button)) {
    s.Add(State::Checkable);
    if (Has(mask, st::kIndeterminate)) {
      s.Add(State::PartlyChecked);
    } else if (Has(mask, st::kChecked)) {
      s.Add(State::Checked);
    }
  }
  if (Has(mask, st::kExpandable)) {
    s.Add(State::Expandable);
    if (Has(mask, st::kExpanded)) s.Add(State::Expanded);
  }
  // Only what can be used can be unavailable: a label or a panel never is.
  const bool usable = checkable || r == Role::Button || r == Role::ToggleButton || r == Role::MenuItem ||
                      r == Role::ComboBox || r == Role::SpinButton || r == Role::Slider || r == Role::Link ||
                      r == Role::PageTab || r == Role::TextField || r == Role::PasswordText;
  if (usable && !Has(mask, st::kEnabled) && !Has(mask, st::kSensitive)) s.Add(State::Unavailable);
  return s;
}

}  // namespace orv::lin
