#include "platform/linux/pure/kwin_report.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace orv::lin {

bool IsWaylandSession(const char* waylandDisplay, const char* sessionType, const char* forced) {
  const auto set = [](const char* s) { return s && *s; };
  if (set(forced)) {
    if (std::strcmp(forced, "wayland") == 0) return true;
    if (std::strcmp(forced, "x11") == 0) return false;
  }
  return set(waylandDisplay) || (set(sessionType) && std::strcmp(sessionType, "wayland") == 0);
}

std::string KWinPointerScript(const std::string& busName) {
  // The bus name is the program's own unique name (":" digits "." digits): nothing in it can
  // end the string it stands in.
  std::string name;
  for (const char c : busName) {
    if ((c >= '0' && c <= '9') || c == ':' || c == '.') name += c;
  }
  // KWin gives positions and boxes as fractions on scaled screens: whole pixels go out.
  return "// Orvella: the pointer and the window under it, on each move.\n"
         "function orvellaReport() {\n"
         "  var p = workspace.cursorPos;\n"
         "  var s = workspace.virtualScreenSize;\n"
         "  var r = Math.round(p.x) + \" \" + Math.round(p.y) + \" \" + Math.round(s.width) + \" \" + Math.round(s.height);\n"
         "  var under = workspace.windowAt(p, 1);\n"
         "  if (under.length > 0 && under[0].pid > 0) {\n"
         "    var w = under[0], g = w.clientGeometry;\n"
         "    r += \" \" + w.pid + \" \" + Math.round(g.x) + \" \" + Math.round(g.y) + \" \" + Math.round(g.width) + \" \" + Math.round(g.height);\n"
         "  }\n"
         "  callDBus(\"" + name + "\", \"/org/orvella/Pointer\", \"org.orvella.Pointer\", \"Moved\", r);\n"
         "}\n"
         "workspace.cursorPosChanged.connect(orvellaReport);\n"
         "orvellaReport();\n";
}

namespace {

template <typename T>
bool Number(const std::string& s, T& out) {
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

std::optional<KWinReport> ParseKWinReport(const std::string& text) {
  std::vector<std::string> f;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t space = text.find(' ', start);
    f.push_back(text.substr(start, space == std::string::npos ? std::string::npos : space - start));
    if (space == std::string::npos) break;
    start = space + 1;
  }
  if (f.size() != 4 && f.size() != 9) return std::nullopt;
  KWinReport r;
  if (!Number(f[0], r.x) || !Number(f[1], r.y) || !Number(f[2], r.screenWidth) || !Number(f[3], r.screenHeight) ||
      r.screenWidth < 0 || r.screenHeight < 0) {
    return std::nullopt;
  }
  if (f.size() == 9) {
    WindowAtPoint w;
    if (!Number(f[4], w.pid) || !Number(f[5], w.x) || !Number(f[6], w.y) || !Number(f[7], w.width) ||
        !Number(f[8], w.height) || w.pid == 0 || w.width <= 0 || w.height <= 0) {
      return std::nullopt;
    }
    r.window = w;
  }
  return r;
}

}  // namespace orv::lin
