#include "platform/linux/pure/autostart_entry.h"

namespace orv::lin {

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
  if (executable.empty() || executable[0] != '/') return std::nullopt;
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
