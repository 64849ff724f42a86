// The accessibility helper's answer in the reading service's words.
//
// One answer of the helper serves a whole identification: each of these reads the part of
// it that one question of the reading service asks for. An answer that found no object at the
// point (or an object of another kind) gives each question's "nothing found".
#pragma once

#include <optional>
#include <string>

#include "platform/linux/pure/lookup_wire.h"
#include "platform/reading.h"

namespace orv::lin {

// What names the "window" the object counts as, "" when nothing was found. Each accessible
// object is a window of its own (as each control is one on Windows), known by its id on the
// bus; an entry of a list, table, tree or icon view lies in the view's window, as on Windows,
// where the list is the window and its entries are not: going from entry to entry is no new
// window, and the view's first visible row is compared within it.
// The icons of a desktop window (a file manager draws the desktop's icons in one) are the
// desktop's icon view, whichever window shows them: they all have this key.
std::string ObjectWindowKey(const AccessibleAtPoint& answer);
inline constexpr const char* kDesktopIconsKey = "desktop-icons";

// The reading the object gets. Scroll bars, sliders and menu items are read as controls:
// their role words and value say what they are (an open menu's item is read before).
orv::ObjectKind ReadingKindOf(const AccessibleAtPoint& answer);

// The item of an open menu (or a menu bar's title) at the point; a separator gives "".
std::optional<std::string> MenuItemOf(const AccessibleAtPoint& answer);

// The area: a dock (a panel) is the task bar, a desktop window lies on the desktop. The
// top level is given by the caller (the program's handle for the X window).
WindowArea AreaOfAnswer(const AccessibleAtPoint& answer, Hwnd topLevel);

// The title of the window the object lies in, else its top level's accessible name.
std::string CaptionOf(const AccessibleAtPoint& answer);

// Where the thumb of a scroll bar or slider stands, from its value: rising as the thumb
// moves up or right (a vertical bar's value grows downwards, a horizontal one's to the right).
// Nothing for other objects, or a value that is no number.
std::optional<double> ThumbPositionOfAnswer(const AccessibleAtPoint& answer);

ListPosition ListPositionOf(const AccessibleAtPoint& answer);
IconPosition IconPositionOf(const AccessibleAtPoint& answer);

// The line under the point. A line is known by its start offset in the whole text (unique
// per line); the pointer's place counts from the line's start. No character under the point
// is nothing to read.
FieldLine FieldLineOf(const AccessibleAtPoint& answer);

}  // namespace orv::lin
