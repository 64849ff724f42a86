// Where the Linux program keeps its files, and its autostart entry. Any environment (XDG
// variables and $HOME of any bytes, set or not) gives absolute folders or none, and only the
// program's own five files have a path, inside the program's folder; any program path gives
// an entry whose Exec value, read back by the desktop entry rules (the string escapes, then
// the quoting), is exactly that path, in UTF-8 text of the entry's seven lines; or the path
// is refused with its reason.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <map>
#include <string>

#include "fuzz_support.h"
#include "platform/linux/pure/autostart_entry.h"
#include "platform/linux/pure/xdg.h"

namespace {

using namespace orv::lin;

const char* const kFiles[] = {"ORV.ini", "DidWarn.flg", "status.txt", "ClassName.txt", "BadClasses.txt"};

// The Exec value as a launcher reads it: the string's escapes undone, then the one argument
// unquoted, "%%" back to "%". nullopt where the value breaks the rules.
std::optional<std::string> ExecArgument(const std::string& value) {
  std::string s;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      s += value[i];
      continue;
    }
    if (++i == value.size()) return std::nullopt;
    switch (value[i]) {
      case '\\': s += '\\'; break;
      case 's': s += ' '; break;
      case 'n': s += '\n'; break;
      case 't': s += '\t'; break;
      case 'r': s += '\r'; break;
      default: return std::nullopt;
    }
  }
  std::string arg;
  const bool quoted = !s.empty() && s[0] == '"';
  if (quoted && (s.size() < 2 || s.back() != '"')) return std::nullopt;
  const std::string inner = quoted ? s.substr(1, s.size() - 2) : s;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    const char c = inner[i];
    if (quoted && c == '\\') {
      if (++i == inner.size()) return std::nullopt;
      const char e = inner[i];
      if (e != '"' && e != '`' && e != '$' && e != '\\') return std::nullopt;
      arg += e;
    } else if (c == '%') {
      if (++i == inner.size() || inner[i] != '%') return std::nullopt;  // a field code
      arg += '%';
    } else {
      if (quoted && (c == '"' || c == '`' || c == '$')) return std::nullopt;
      if (!quoted && std::string(" \t\n\"'\\><~|&;$*?#()`").find(c) != std::string::npos) return std::nullopt;
      arg += c;
    }
  }
  return arg;
}

void CheckEntry(const std::string& path) {
  const auto entry = AutostartEntryText(path);
  const std::string problem = AutostartPathProblem(path);
  ORV_FUZZ_CHECK(entry.has_value() == problem.empty(), "an entry %s, and the problem \"%s\"",
                 entry ? "made" : "refused", problem.c_str());
  if (!entry) return;
  ORV_FUZZ_CHECK(orv::fuzz::IsUtf8(*entry), "the entry is not UTF-8");
  std::vector<std::string> lines;
  std::string current;
  for (const char c : *entry) {
    if (c == '\n') {
      lines.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  ORV_FUZZ_CHECK(current.empty() && lines.size() == 7 && lines[0] == "[Desktop Entry]", "the entry:\n%s",
                 entry->c_str());
  ORV_FUZZ_CHECK(lines[4].starts_with("Exec="), "line 5 is \"%s\"", lines[4].c_str());
  const auto arg = ExecArgument(lines[4].substr(5));
  ORV_FUZZ_CHECK(arg && *arg == path, "the Exec value \"%s\" does not start the program at \"%s\"",
                 lines[4].c_str(), path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  std::map<std::string, std::optional<std::string>> env;
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "HOME"}) {
    if (in.ConsumeBool()) env[name] = in.ConsumeRandomLengthString(48);
  }
  const std::string home = in.ConsumeRandomLengthString(48);
  const std::string other = in.ConsumeRandomLengthString(24);
  const std::string program = in.ConsumeRemainingBytesAsString();

  const auto dirs = ResolveXdgDirs([&](const char* name) { return env.count(name) ? env[name] : std::nullopt; }, home);
  if (dirs) {
    for (const std::string* folder : {&dirs->configHome, &dirs->stateHome}) {
      ORV_FUZZ_CHECK(!folder->empty() && (*folder)[0] == '/', "a folder \"%s\"", folder->c_str());
      ORV_FUZZ_CHECK(*folder == "/" || folder->back() != '/', "a trailing slash: \"%s\"", folder->c_str());
    }
    for (const char* file : kFiles) {
      const auto path = ProgramFilePath(*dirs, file);
      const auto place = PlaceOfFile(file);
      ORV_FUZZ_CHECK(path && place && *path == ProgramFolder(*dirs, *place) + "/" + file, "the path of %s", file);
    }
    bool own = false;
    for (const char* file : kFiles) own = own || other == file;
    ORV_FUZZ_CHECK(own || !ProgramFilePath(*dirs, other), "a path for \"%s\"", other.c_str());
    ORV_FUZZ_CHECK(AutostartEntryPath(*dirs) == dirs->configHome + "/autostart/orvella.desktop", "autostart path");
  } else {
    const auto usable = [](const std::optional<std::string>& v) { return v && !v->empty() && (*v)[0] == '/'; };
    ORV_FUZZ_CHECK(!usable(env["HOME"]) && !(home.size() && home[0] == '/'), "no folders, though a home is known");
  }
  CheckEntry(program);
  return 0;
}
