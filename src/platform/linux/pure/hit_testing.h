// Rules of the helper's that need no system header: where a toolkit's coordinates have
// their origin (and where a pane it misplaces shows), which child of a container that hides
// its children from hit testing lies at a point, and what names an object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv::lin {

struct Box {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Box&) const = default;
};

bool Holds(const Box& b, std::int32_t x, std::int32_t y);
// A box a toolkit does not know (a notebook's page tab answers -1, -1, -1, -1).
bool Unknown(const Box& b);

// What a toolkit's "screen" coordinates are measured from, as an offset to add to its boxes
// (and to take from a screen point before asking it). GTK 4 on X11 knows no screen
// coordinates and answers in its top-level widget's: there the offset is where that widget
// lies on the screen, the X window's origin moved in by the border the toolkit draws around
// it (the window's frame insets when it names them, else an even border: the difference
// between the window's size and the widget's, halved). Every other toolkit answers on the
// screen: no offset. `frame` is the top-level accessible's box as the toolkit reports it,
// `window` the X window's box on the screen.
struct Offset {
  std::int32_t dx = 0, dy = 0;
  bool operator==(const Offset&) const = default;
};
struct Insets {
  std::int32_t left = 0, right = 0, top = 0, bottom = 0;
};
bool AnswersInWindowCoordinates(const std::string& toolkitName, const std::string& toolkitVersion);
Offset ToolkitOrigin(bool windowCoordinates, const Box& frame, const Box& window, const Insets* insets);

// On Wayland the compositor names where a window's content lies (KWin's client geometry: inside
// the frame KWin draws, outside the shadows a toolkit draws): a top-level accessible of that
// size starts there. One that is smaller lies inside decorations the toolkit draws itself
// (Qt where the compositor draws none): even borders on the left, right and bottom, and the
// rest above it, its title bar.
Insets DecorationInsets(const Box& frame, const Box& window);

// Where the content of a pane that its toolkit misplaces shows, as an offset to add to the
// boxes it reports (and to take from a screen point before asking it). LibreOffice's GTK 3
// front puts its own menu bar above the widget that holds its window's content, but measures
// that content from the window's top, as if no menu bar were there: the root pane reports the
// box of the widget that holds it, of the same size, one menu bar's height higher, and hit
// tests inside it in the same way (until the pointer's first move over it tells it better).
// GTK's own widgets embedded in that content (a combo box on a tool bar) report where they
// show: their top reports the very box its holder shows at.
// Asked at each step down: `holderShown` is where the object above shows, `child` the box
// the next one down reports, `rootPane` whether that one is a root pane, `offset` the offset
// so far; the offset from here on down.
Offset PaneOffset(const Box& holderShown, const Box& child, bool rootPane, const Offset& offset);

// The child of a container at a point, for containers whose hit test answers with the
// container itself (a notebook's page tab list, a scrolled window, a viewport, a page tab
// whose box is unknown): among the showing children, the smallest whose box holds the point;
// failing that, when `intoUnknown` (a page tab list), the first showing child whose box is
// unknown, to look inside (a page tab holds the page that shows). -1 when none.
struct ChildBox {
  bool showing = false;
  Box box;
};
int ChildAtPoint(const std::vector<ChildBox>& children, std::int32_t x, std::int32_t y, bool intoUnknown);

// GTK 4 names an object that has no name of its own by its widget's type ("GtkEntry",
// "GtkBuiltinIcon"): no word a user should hear.
bool IsWidgetTypeName(const std::string& name);

// The words of a table's cell from its name and its text: a spreadsheet's cell is named by its
// place ("A1") and holds its content ("Fruit"), and says both ("A1 Fruit"); a cell named by
// its content, or with no text, says its name.
std::string CellWords(const std::string& name, const std::string& text);

}  // namespace orv::lin
