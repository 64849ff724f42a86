// The reading service: how the things under the pointer are found and read.
//
// The screen exploration (src/explore) decides what is said about the object under the
// pointer, which sounds it gets and what is remembered between two readings. A platform
// answers, in these words, what is there: the Windows reading service
// (platform/windows/windows_reading.h) by the window messages, memory blocks and
// accessibility calls the Windows program has always used; the Linux one
// (platform/linux/pure/linux_reading.h) from the accessibility helper's answers.
//
// One identification starts with one description of the object under the point
// (DescribeAt): who it is, the kind of reading it gets, its role, the key it is known by in
// the class log and the lists to avoid, and the words that name its kind. Everything that
// costs a call into the program that owns the object is asked afterwards, only when the
// rules need it, because that program can be slow, hung or gone: its accessible properties
// and states, its area, its texts, the entry, icon or line under the point. Every answer says
// what could not be found in its own fields ("" for a text, nullopt, -1 for an index)
// instead of failing.
//
// Objects are named by the platform's handles; 0 is none. The exploration decides by the
// kind, the role, the states and the reading rules of the description, never by the words of
// a platform's class names: each platform maps its own classes and roles to these.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace orv {

// What an object is, in the program's own words, whatever the platform calls it.
enum class Role : std::uint8_t {
  Other,
  Window,
  Dialog,
  Panel,
  Label,
  Image,
  Link,
  Heading,
  Button,
  ToggleButton,
  CheckBox,
  RadioButton,
  MenuBar,
  Menu,
  MenuItem,
  CheckMenuItem,
  RadioMenuItem,
  ToolBar,
  StatusBar,
  PageTabList,
  PageTab,
  List,
  ListEntry,
  Table,
  TableCell,
  Tree,
  TreeItem,
  IconView,
  Icon,
  TextField,     // a text to type into, of one line or of several
  PasswordText,
  Document,
  Terminal,
  Paragraph,
  SpinButton,
  ComboBox,
  ScrollBar,
  Slider,
  ProgressBar,
  Separator,
  TaskBar,
  Desktop,
};

// The role in words, as the screen readers people use name it ("push button", "check box").
const char* RoleWords(Role role);
// A text of several characters a reader reads line by line and word by word.
bool IsTextRole(Role role);

// The states of an object a user needs to hear.
enum class State : std::uint32_t {
  Checkable = 1u << 0,      // it can be checked (a check box, a radio button, a toggle)
  Checked = 1u << 1,
  PartlyChecked = 1u << 2,  // neither checked nor unchecked (a mixed check box)
  Pressed = 1u << 3,        // a toggle button held down
  Expandable = 1u << 4,     // it can be expanded (a tree row, a combo box, a menu)
  Expanded = 1u << 5,
  Unavailable = 1u << 6,    // it cannot be used now (greyed out)
};

class StateSet {
 public:
  constexpr StateSet() = default;
  constexpr explicit StateSet(std::uint32_t bits) : bits_(bits) {}
  constexpr bool Has(State s) const { return (bits_ & static_cast<std::uint32_t>(s)) != 0; }
  constexpr StateSet& Add(State s) {
    bits_ |= static_cast<std::uint32_t>(s);
    return *this;
  }
  constexpr std::uint32_t bits() const { return bits_; }
  constexpr bool empty() const { return bits_ == 0; }
  bool operator==(const StateSet&) const = default;

 private:
  std::uint32_t bits_ = 0;
};

// The states in words, as they are said after the object ("checked", "not checked", "partly
// checked", "pressed", "expanded", "collapsed", "unavailable"), joined by ", "; "" when none
// needs saying.
std::string StateWords(StateSet states);

// The accessible object at a point, as the platform's accessibility layer describes it.
// Each text is "" when it could not be read.
struct AccessibleProperties {
  std::string name;
  // The role in words, as the accessibility layer names it ("push button", "scroll bar",
  // "menu item"): what Ctrl says the object is.
  std::string role;
  std::string description;
  std::string value;
  StateSet states;
};

// The accessible object as the exploration has taken it in: its properties and the one text
// that stands for it (a tree item's name, else the value, else the name).
struct AccessibleSeen {
  AccessibleProperties properties;
  std::string text;
};

// The reading a window gets, chosen from its class.
enum class ObjectKind {
  Icon,       // an item of an icon view: the desktop's icons, the items of any list view
  ListEntry,  // an entry of a list
  Document,   // rich text, whose lines are cut from its accessible text
  TextField,  // a field of text lines, read line by line and word by word
  Button,
  Other,      // any other control: described by its accessible object and its text
};

// How an open menu's item under the point goes with the object's own reading.
enum class MenuClass : std::uint8_t {
  No,             // an item found ends the reading
  Yes,            // the object is a menu: its own reader reads it after the item
  OnlyWhenNew,    // a menu only as the pointer arrives on it (its class names it so only
                  // without regard to case)
};

// The one object under a point, described once per identification.
struct ObjectDescription {
  // The object itself: a window on Windows (where each control is one), an accessible
  // object elsewhere. 0 when nothing lies at the point.
  Hwnd object = 0;
  // What the readers compare from one reading to the next ("another window"): the object,
  // or, for an entry of a list, table, tree or icon view, the view it lies in, so that going
  // from entry to entry is no new window.
  Hwnd window = 0;
  // The class the object's kind is named by ("" when it could not be read): a reader's text
  // equal to it says nothing, and "It is a " + its words is said instead.
  std::string className;
  // What the class log and the lists of classes to avoid know it by: the window class on
  // Windows (the files keep their meaning), the application and the role elsewhere, so that
  // what was learnt over one program's objects never silences another program.
  std::string classKey;
  Role role = Role::Other;
  ObjectKind kind = ObjectKind::Other;
  // The reading rules its class or role sets.
  bool keepsLine = false;       // a text: the line read last is kept while the pointer stays on texts
  MenuClass menu = MenuClass::No;
  bool nameStandsForIt = false;  // its name, not its value, stands for it (a tree item; a button whose value is a number)
  bool ctrlSaysClass = false;    // Ctrl names its class, not its accessible role (a combo box)
};

// The part of a scroll bar an accessible object is, told from its name.
enum class ScrollBarPart {
  None,
  Thumb,  // the position indicator
  Up,     // page up, line up
  Down,   // page down, line down
};

// The area a window lies in, found by walking up from it.
struct WindowArea {
  enum class Place {
    Elsewhere,  // inside a program's window, or where no area is named
    TaskBar,    // the task bar or a window of it
    OnDesktop,  // a window lying on the desktop's icon view
  };
  Place place = Place::Elsewhere;
  std::string caption;  // OnDesktop: the window's text, else its class name, trimmed
  // The top-level window the walk reached (0 when it ended at the task bar, the desktop or a
  // window on the desktop): the Ctrl+Shift announcement names it.
  Hwnd topLevel = 0;
};

// The desktop's icon view: the window that holds it and the icon list itself (0 each when
// it was not found).
struct DesktopView {
  Hwnd host = 0;
  Hwnd icons = 0;
};

// The list entry nearest a point.
struct ListPosition {
  std::int32_t index = 0;
  bool outside = false;                  // the point lies below the last entry
  std::optional<std::int32_t> topIndex;  // the first visible entry; nullopt when unknown
};

// The icon under a point.
struct IconPosition {
  std::int32_t item = -1;  // -1: none
  bool onIcon = false;     // on the item's picture or label
  std::string text;        // the item's text ("" when none or unreadable)
};

// A line of text under a point, and the pointer's place in it.
struct LineAtPoint {
  std::string line;
  std::int32_t lineIndex = 0;  // the line's number, as the field counts its lines
  std::int32_t offset = 0;     // characters from the line's start to the pointer's character
};

// The line under a point in a text field.
struct FieldLine {
  enum class Source {
    Field,           // the field's own line
    AccessibleText,  // the field gave nothing usable: the line (or the start) of its accessible text
    Nothing,         // neither the field nor its accessible text has anything to read
  };
  Source source = Source::Nothing;
  LineAtPoint at;
  // Where the line starts and the next one starts, 1-based in the field's character units;
  // the next reading starts from this line start when the field cannot tell its own.
  std::int32_t lineStart = 0;
  std::int32_t nextLineStart = 0;
};

// The line under a point in a document.
struct DocumentLine {
  LineAtPoint at;
  std::int32_t nextLineStart = 0;
  // The accessible text as the document counts it (a line break as one character): it
  // stands for the object from now on.
  std::string accessibleText;
};

class ReadingService {
 public:
  virtual ~ReadingService() = default;

  // At the start of each identification (a program that has answered again since the last
  // one is asked again from now on).
  virtual void BeginReading() = 0;
  // At rest (the pointer still, nothing read): what was kept for a program that did not
  // answer in time, and has answered since, is let go of now rather than at the next reading.
  virtual void TidyAtRest() {}
  // The object under the point; read once at the start of each identification.
  virtual ObjectDescription DescribeAt(Point screen) = 0;
  // Its accessible properties and states (asked only for an object the lists do not keep
  // from the accessibility layer).
  virtual AccessibleProperties AccessibleAt(Point screen) = 0;
  // Whether the window's program is asked at all: false while it has not answered an
  // earlier call; its window is then named by its class only.
  virtual bool Answering(Hwnd window) = 0;

  // The window's area; the desktop view tells where the desktop is.
  virtual WindowArea AreaOf(Hwnd window, const DesktopView& desktop) = 0;
  // The window's text ("" when it has none or it cannot be read).
  virtual std::string WindowText(Hwnd window) = 0;
  // The text of the nearest ancestor of the window (below `stopAt`) that has one, trimmed;
  // "" when none has.
  virtual std::string AncestorCaption(Hwnd window, Hwnd stopAt) = 0;
  virtual DesktopView FindDesktopView() = 0;

  // The item of an open menu under the point, without its mnemonic marks; nullopt when the
  // point is over no menu item.
  virtual std::optional<std::string> MenuItemAt(Point screen, Hwnd window, const AccessibleSeen& object) = 0;
  // The reading the object gets, when its description's kind needs a look at the object
  // itself to be sure (a plain text field of several lines); asked only when a reader is
  // chosen.
  virtual ObjectKind ConfirmKind(const ObjectDescription& object) { return object.kind; }
  // A class name (an object description's) in words, said after "It is a ". `prepare` rewrites a text for speech
  // as the keys held now ask (spelling while Shift is held). Unless a platform knows better:
  // the class name rewritten, in lower case ("PushButton": "push button").
  using PrepareText = std::function<std::string(const std::string&)>;
  virtual std::string ClassInWords(const std::string& className, const PrepareText& prepare);
  virtual ScrollBarPart ScrollBarPartOf(const AccessibleProperties& object) = 0;
  virtual bool IsScrollBar(const AccessibleProperties& object) = 0;
  // Where the thumb of a scroll bar or slider stands, for desktops that show no parts
  // (ScrollBarPartOf gives None there): a number that rises as the thumb moves up or right and
  // falls as it moves down or left. Nothing for other objects, and where the parts are known.
  virtual std::optional<double> ThumbPositionOf(const AccessibleProperties&) { return std::nullopt; }

  virtual ListPosition ListEntryAt(Point screen, Hwnd list) = 0;
  // The entry's text; nullopt when it cannot be read or is no text.
  virtual std::optional<std::string> ListEntryText(Hwnd list, std::int32_t index) = 0;

  virtual IconPosition IconAt(Point screen, Hwnd view) = 0;
  // The item's text as the view holds it; "" for item -1 or when it cannot be read.
  virtual std::string IconText(Hwnd view, std::int32_t item) = 0;

  // The line under the point in a text field. `object` is the field's accessible object;
  // `lastLineStart` is the line start of the reading before.
  virtual FieldLine FieldLineAt(Point screen, Hwnd field, const AccessibleSeen& object,
                                std::int32_t lastLineStart) = 0;
  virtual DocumentLine DocumentLineAt(Point screen, Hwnd document, const AccessibleSeen& object) = 0;
};

}  // namespace orv
