// The conversation with the accessibility helper (orvella-atspi), one line each way.
//
// The helper asks AT-SPI in a process of its own, so that an application that hangs or
// answers slowly can hold up the helper but never the program. A request is
// "SEQ X Y" (the sequence number and a screen point), or, where the program knows the window
// under the point and the helper cannot ask for it (Wayland, where the compositor alone knows
// the windows), "SEQ X Y w PID WX WY WW WH": the point on the screen and the window of process
// PID whose content lies at (WX, WY) on the screen, WW by WH pixels, so that the application is
// asked in its window's coordinates. The answer is one line of
// tab-separated fields, the sequence number first, in which a backslash, a tab, a line
// feed and a carriage return are written \\, \t, \n and \r. The first fifteen fields
// are fixed; after them come "key=value" fields, each only when it says more than its
// default, so that an answer of an older helper (fifteen fields) is read as before and a key
// this side does not know is passed over.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv::lin {

// The window under a point as the compositor knows it: its process and where its content lies
// on the screen.
struct WindowAtPoint {
  std::uint32_t pid = 0;
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const WindowAtPoint&) const = default;
};

struct LookupRequest {
  std::uint64_t seq = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::optional<WindowAtPoint> window;  // nothing: the helper finds the window itself (X11)
  bool operator==(const LookupRequest&) const = default;
};

enum class LookupStatus {
  Found,         // an accessible object lies at the point
  NoWindow,      // no application window lies at the point (the bare desktop)
  NoAccessible,  // a window, but its application is not on the accessibility bus
  Unanswered,    // the application did not answer in time (hung or too slow)
};

// What kind of object lies at the point, as the program's readers tell them apart.
enum class ObjectKind {
  Other,      // anything without a reader of its own (a label, a panel, a page tab ...)
  MenuItem,   // an item, a submenu or a separator of an open menu, or a menu bar's title
  ListEntry,  // a row or cell of a list, tree or table, or the list itself between rows
  Icon,       // an icon of an icon view, or the view itself between icons
  TextField,  // an object with text under the point: an entry, a text view, a terminal
  ScrollBar,  // a scroll bar or one of its parts
  Slider,     // a slider, a spin button, a level: anything with a value to set
  Button,     // push, toggle, check and radio buttons, menu buttons
};

// Where the name came from: the object's own, the object that labels it, or the nearest
// ancestor that has one (the deepest object at a point is often nameless).
enum class NameFrom { Own, Label, Ancestor };

// The text under the point, for objects that have text. Offsets count characters from the
// start of the whole text; "end" offsets are one past the last character.
struct TextAtPoint {
  std::int32_t characterCount = 0;
  std::int32_t offset = -1;  // the character under the point; -1 when the point is on no character
  std::int32_t lineStart = 0, lineEnd = 0;  // the line under the point (wrapped lines are lines)
  std::string line;
  std::int32_t wordStart = 0, wordEnd = 0;  // the word under the point, "" between words
  std::string word;
  bool multiLine = false;
  bool operator==(const TextAtPoint&) const = default;
};

// The entry of a list, tree, table or icon view under the point.
struct EntryAtPoint {
  std::int32_t index = -1;         // its row (or icon) index; -1 when the point is on no entry
  std::int32_t firstVisible = -1;  // the first visible row's index; -1 when unknown
  std::int32_t count = -1;         // the number of rows (icons); -1 when unknown
  std::int32_t cell = -1;          // in a table, the cell's index among the table's children (one
                                   // per cell, whatever its row and column); -1 in lists
  bool operator==(const EntryAtPoint&) const = default;
};

// What AT-SPI knows of the object at a point, and of the window it lies in.
struct AccessibleAtPoint {
  std::uint64_t seq = 0;
  LookupStatus status = LookupStatus::NoWindow;
  std::int32_t x = 0, y = 0;           // the point asked about
  std::uint32_t pid = 0;               // the window's process (_NET_WM_PID), 0 when unknown
  std::string windowTitle;             // the top-level window's title
  std::string application;             // the application's accessible name
  std::int32_t role = 0;               // AT-SPI role number
  std::string roleName;                // "push button"
  std::string localizedRoleName;       // in the desktop's language
  std::string name;                    // the name to say (see nameFrom)
  std::string description;
  std::optional<std::string> value;    // for objects that have a value
  std::uint32_t helperMicroseconds = 0;  // the helper's own time for the lookup
  // Fields after the first fifteen.
  ObjectKind kind = ObjectKind::Other;
  NameFrom nameFrom = NameFrom::Own;
  std::int32_t checked = -1;           // 1 checked, 0 not, 2 partly (mixed), -1 for objects that
                                       // cannot be checked
  std::uint64_t states = 0;            // AT-SPI's states of the object, bit N for state N; 0 from
                                       // an older helper
  std::string objectId;                // the object's bus name and path: the same object, the same id
  std::string containerId;             // for list entries and icons: the id of the list, table, tree
                                       // or icon view they lie in (the view itself between entries)
  std::uint64_t windowId = 0;          // the X client window under the point
  std::string windowType;              // _NET_WM_WINDOW_TYPE without its prefix, lower case: "normal",
                                       // "dock" (a panel), "dialog", "dropdown_menu" ...; "" unknown
  std::string frameName;               // the accessible top-level's name (often the title)
  std::optional<std::string> minimum, maximum;  // a value's range
  std::string orientation;             // "horizontal", "vertical" or ""
  std::optional<TextAtPoint> text;
  std::optional<EntryAtPoint> entry;   // for list entries and icons
  bool operator==(const AccessibleAtPoint&) const = default;
};

std::string EncodeRequest(const LookupRequest& request);
std::optional<LookupRequest> DecodeRequest(const std::string& line);
std::string EncodeAnswer(const AccessibleAtPoint& answer);
// nullopt for a line that is no answer. Text and entry numbers that cannot be true (a line
// that ends before it begins, an index below -1) leave the answer without its text or entry.
std::optional<AccessibleAtPoint> DecodeAnswer(const std::string& line);

// A value as the helper sends it (and the program speaks it): in the C locale's form, to the
// places its smallest step has (a step of 1 gives whole numbers, 0.05 two places; no step known,
// two places at most), without trailing zeros. Nothing for a value that is no number.
std::optional<std::string> ValueText(double value, double step);

const char* LookupStatusName(LookupStatus status);
const char* ObjectKindName(ObjectKind kind);

// Splits a byte stream into lines (without their line feeds).
class LineBuffer {
 public:
  void Add(const char* bytes, std::size_t count);
  // The complete lines received so far, in order.
  std::vector<std::string> TakeLines();
  // Bytes waiting for their line feed; a line longer than the limit is dropped whole and
  // taken as an empty line, so that its reader knows that a line came.
  static constexpr std::size_t kMaxLine = 1 << 20;

 private:
  std::string pending_;
  bool dropping_ = false;
  std::vector<std::string> lines_;
};

}  // namespace orv::lin
