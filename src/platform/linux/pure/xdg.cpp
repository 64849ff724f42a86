#include "platform/linux/pure/xdg.h"

#include <array>
#include <utility>

namespace orv::lin {

namespace {

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool Usable(const std::optional<std::string>& value) { return value && !value->empty() && (*value)[0] == '/'; }

}  // namespace

std::optional<XdgDirs> ResolveXdgDirs(const std::function<std::optional<std::string>(const char*)>& getenv,
                                      const std::string& home) {
  const auto config = getenv("XDG_CONFIG_HOME");
  const auto state = getenv("XDG_STATE_HOME");
  std::optional<std::string> homeDir = getenv("HOME");
  if (!Usable(homeDir)) homeDir = home;
  const bool haveHome = Usable(homeDir);
  if ((!Usable(config) || !Usable(state)) && !haveHome) return std::nullopt;
  const std::string base = haveHome ? WithoutTrailingSlashes(*homeDir) : "";
  const std::string root = base == "/" ? "" : base;
  XdgDirs dirs;
  dirs.configHome = Usable(config) ? WithoutTrailingSlashes(*config) : root + "/.config";
  dirs.stateHome = Usable(state) ? WithoutTrailingSlashes(*state) : root + "/.local/state";
  return dirs;
}

std::optional<FilePlace> PlaceOfFile(const std::string& name) {
  static const std::array<std::pair<const char*, FilePlace>, 5> files = {{
      {"ORV.ini", FilePlace::Config},
      {"DidWarn.flg", FilePlace::Config},
      {"status.txt", FilePlace::State},
      {"ClassName.txt", FilePlace::State},
      {"BadClasses.txt", FilePlace::State},
  }};
  for (const auto& [file, place] : files) {
    if (name == file) return place;
  }
  return std::nullopt;
}

std::string ProgramFolder(const XdgDirs& dirs, FilePlace place) {
  return (place == FilePlace::Config ? dirs.configHome : dirs.stateHome) + "/orvella";
}

std::optional<std::string> ProgramFilePath(const XdgDirs& dirs, const std::string& name) {
  const auto place = PlaceOfFile(name);
  if (!place) return std::nullopt;
  return ProgramFolder(dirs, *place) + "/" + name;
}

std::string AutostartEntryPath(const XdgDirs& dirs) { return dirs.configHome + "/autostart/orvella.desktop"; }

}  // namespace orv::lin
