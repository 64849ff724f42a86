// The reading service: how the things under the pointer are found and read.
//
// The screen exploration (src/explore) decides what is said about the object under the
// pointer, which sounds it gets and what is remembered between two readings. A platform
// answers, in these words, what is there: the Windows reading service
// (platform/windows/windows_reading.h) by the window messages, memory blocks and
// accessibility calls the Windows program has always used; another platform by its own
// accessibility layer.
//
// Every call may ask the program that owns the object, which can be slow, hung or gone. So
// the exploration asks in the order its rules need the answers and nothing that they do not
// need (the same entry of a list is not read twice), and every answer says what could not
// be found in its own fields ("" for a text, nullopt, -1 for an index) instead of failing.
//
// Windows are named by the platform's handles; 0 is none. The class name is the platform's
// name for the kind of window (a window class on Windows); the lists of classes to avoid,
// the class log and the spoken class names are kept by it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace orv {

// The accessible object at a point, as the platform's accessibility layer describes it.
// Each property is "" when it could not be read.
struct AccessibleProperties {
  std::string name;
  std::string role;  // the role in words ("push button", "scroll bar", "menu item")
  std::string description;
  std::string value;
};

// The accessible object as the exploration has taken it in: its properties and the one text
// that stands for it (a tree item's name, else the value, else the name).
struct AccessibleSeen {
  AccessibleProperties properties;
  std::string text;
};

// The window under a point.
struct PointedWindow {
  Hwnd window = 0;
  std::string className;  // "" when it could not be read (the window vanished)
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
  virtual PointedWindow WindowAt(Point screen) = 0;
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
  // The reading the window gets, from its class name in lower case (class names are told
  // apart without regard to case).
  virtual ObjectKind KindOf(Hwnd window, const std::string& lowerClassName) = 0;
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
