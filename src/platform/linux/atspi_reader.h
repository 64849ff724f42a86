// The object under a point, asked of AT-SPI2 (runs in the accessibility helper,
// orvella-atspi, never in the program itself: see atspi_lookup.h).
//
// Real: AT-SPI knows no stacking order, so the X server says which top-level window lies
// at the point (the topmost one, through the window manager's frames to the client window
// that carries WM_STATE), with its title (_NET_WM_NAME or WM_NAME) and its process
// (_NET_WM_PID); the accessible application of that process (libatspi, matched by the
// process id of its bus connection); its top-level accessible at the point (the one whose
// extents are the window's, else whose name is the title, else the first that holds the
// point); then the deepest accessible at the point (asking each child in turn). Of that
// object: its kind (menu item, list entry, icon, text, scroll bar, slider, button, other),
// name (nameless objects take their label's or a near ancestor's), role, role name and the
// localized one, description, check state, a value with its range (the text of a
// single-line entry), and for texts the line and word under the point, for lists, trees and
// tables the row and the first visible row, for icon views the icon. An open menu is found
// among the showing menu items (hit testing answers with what lies beneath it); overlay
// scroll bars are asked near a scrolled pane's edge (hit testing answers with the view).
// Every AT-SPI call has a short time-out (atspi_set_timeout); when an application does not
// answer, the lookup ends at once, and for a second afterwards lookups in that application
// are answered "unanswered" without asking it again.
// On Wayland the program names the window under the point (the compositor alone knows it):
// its process, and where its content lies; every toolkit is asked there in its window's
// coordinates. Emulated: nothing. Lacks: the parts of a scroll bar (GTK and Qt expose none: the value
// stands for them); the lines of Qt 5's multi-line texts (its character boxes all lie on the
// first line, so no line is claimed).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/linux/pure/lookup_wire.h"

namespace orv::lin {

struct AtspiReaderOptions {
  std::string display;     // "" = $DISPLAY
  int callTimeoutMs = 200; // each AT-SPI call
  int hungBackoffMs = 1000;
  bool withoutX = false;   // Wayland: no X display; each request names the window at its point
};

class AtspiReader {
 public:
  // nullptr with the reason in *error without an X display or an accessibility bus.
  static std::unique_ptr<AtspiReader> Open(const AtspiReaderOptions& options, std::string* error);
  virtual ~AtspiReader() = default;
  // The object at a screen point; in the window named, when the request names one (Wayland).
  virtual AccessibleAtPoint At(std::int32_t x, std::int32_t y, const std::optional<WindowAtPoint>& window) = 0;
  AccessibleAtPoint At(std::int32_t x, std::int32_t y) { return At(x, y, std::nullopt); }
};

}  // namespace orv::lin
