// What the program and KWin's script say to each other on KDE Plasma's Wayland desktop (see
// wayland/kwin_pointer.h), without system headers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/linux/pure/lookup_wire.h"

namespace orv::lin {

// Whether the program runs on a Wayland desktop: `forced` (ORVELLA_SESSION) "wayland" or
// "x11" decides; else a Wayland display (WAYLAND_DISPLAY) or a session of that type
// (XDG_SESSION_TYPE), whether or not XWayland gives it an X display too (through which an X11
// program sees XWayland's own windows only).
bool IsWaylandSession(const char* waylandDisplay, const char* sessionType, const char* forced);

// The script KWin runs for the program: on every move of the pointer it calls the method
// Moved(s) of the object /org/orvella/Pointer (interface org.orvella.Pointer) of the bus name
// given (the program's unique name, ":1.42") with one report.
std::string KWinPointerScript(const std::string& busName);

// One report: "X Y SW SH" (the pointer and the screen's size) with "PID WX WY WW WH" after
// them when a window lies under the pointer (its process and where its content lies). nullopt
// for a text that is no report.
struct KWinReport {
  std::int32_t x = 0, y = 0;
  std::int32_t screenWidth = 0, screenHeight = 0;
  std::optional<WindowAtPoint> window;
  bool operator==(const KWinReport&) const = default;
};
std::optional<KWinReport> ParseKWinReport(const std::string& text);

}  // namespace orv::lin
