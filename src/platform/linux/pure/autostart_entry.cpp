#include "platform/linux/pure/autostart_entry.h"

#include <cstdint>

namespace orv::lin {

namespace {

// Well-formed UTF-8: no stray continuation byte, no cut sequence, no overlong form, no
// surrogate, nothing beyond U+10FFFF.
bool IsUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF) {
      n = 1, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3, cp = c & 0x07;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = cp << 6 | (d & 0x3F);
    }
    if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

bool HasControlCharacter(const std::string& s) {
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return true;
  }
  return false;
}

}  // namespace

std::string AutostartPathProblem(const std::string& executable) {
  if (executable.empty() || executable[0] != '/') return "the path is not absolute";
  if (!IsUtf8(executable)) return "the path is not UTF-8 text";
  if (HasControlCharacter(executable)) return "the path holds a control character";
  return "";
}

std::optional<std::string> QuoteExecArgument(const std::string& argument) {
  static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
  bool quote = argument.empty();
  for (const char c : argument) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return std::nullopt;
    if (reserved.find(c) != std::string::npos) quote = true;
  }
  std::string out;
  if (quote) out += '"';
  for (const char c : argument) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
    if (c == '%') out += '%';
  }
  if (quote) out += '"';
  return out;
}

std::optional<std::string> AutostartEntryText(const std::string& executable) {
  if (!AutostartPathProblem(executable).empty()) return std::nullopt;
  const auto quoted = QuoteExecArgument(executable);
  if (!quoted) return std::nullopt;
  std::string exec;
  for (const char c : *quoted) {
    exec += c;
    if (c == '\\') exec += '\\';
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Orvella\n"
         "Comment=The audio mouse: hear where the pointer is and what lies under it\n"
         "Exec=" +
         exec +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace orv::lin
