// The pointer and the window under it on KDE Plasma's Wayland desktop (KWin).
//
// Real: a small script that the program hands KWin over its scripting interface (D-Bus,
// org.kde.kwin.Scripting: loadScript, start) reports each move of the pointer, the moves of
// other programs among them, as KWin sees it (workspace.cursorPosChanged, event-driven: nothing
// is asked at rest), with the window under the pointer (workspace.windowAt: its process and
// where its content lies) and the screen's size, by calling the program back over the session
// bus; calls from any other sender than KWin are refused. The script is unloaded when the
// program ends (and one left by a copy that was killed is replaced at the next start).
// Lacks: Ctrl, Shift and the mouse buttons (KWin gives them to no script, and Wayland to no
// client): Key and LeftButton answer nothing; the program says so once.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/linux/pure/kwin_report.h"
#include "platform/linux/pure/lookup_wire.h"
#include "platform/linux/x11_input.h"

namespace orv::lin {

class KWinPointer : public PointerAndKeys {
 public:
  // nullptr with the reason in *error when there is no session bus or KWin refuses the script.
  static std::unique_ptr<KWinPointer> Open(std::string* error);
  // The window the last report found under the pointer, when the pointer is still at (x, y).
  virtual std::optional<WindowAtPoint> WindowAt(std::int32_t x, std::int32_t y) const = 0;
};

// Whether the program runs on a Wayland desktop (see pure/kwin_report.h), from the environment.
bool WaylandSession();

}  // namespace orv::lin
