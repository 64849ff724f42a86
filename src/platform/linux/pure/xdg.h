// Where the Linux program keeps its files.
//
// The settings (ORV.ini) and the first-start flag (DidWarn.flg) are the user's
// configuration: $XDG_CONFIG_HOME/orvella, by default ~/.config/orvella. The run status
// (status.txt), the class log (ClassName.txt) and the list of classes to avoid
// (BadClasses.txt) are state the program keeps between runs: $XDG_STATE_HOME/orvella, by
// default ~/.local/state/orvella. The autostart entry is $XDG_CONFIG_HOME/autostart/
// orvella.desktop. As the base directory rules say, a variable that is unset, empty or not
// an absolute path is ignored.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace orv::lin {

enum class FilePlace { Config, State };

struct XdgDirs {
  std::string configHome;  // without a trailing slash
  std::string stateHome;
  bool operator==(const XdgDirs&) const = default;
};

// `getenv` answers nullopt for an unset variable; `home` is the home directory to fall
// back on when $HOME is of no use (the password database's entry). nullopt when no
// absolute home directory is known.
std::optional<XdgDirs> ResolveXdgDirs(const std::function<std::optional<std::string>(const char*)>& getenv,
                                      const std::string& home);

// The place of one of the program's files, by its name exactly as the program names it;
// nullopt for any other name (nothing outside the program's own folders is ever written).
std::optional<FilePlace> PlaceOfFile(const std::string& name);

// The program's folder in a place: ".../orvella".
std::string ProgramFolder(const XdgDirs& dirs, FilePlace place);
// The full path of one of the program's files; nullopt for a name PlaceOfFile refuses.
std::optional<std::string> ProgramFilePath(const XdgDirs& dirs, const std::string& name);
// $XDG_CONFIG_HOME/autostart/orvella.desktop
std::string AutostartEntryPath(const XdgDirs& dirs);

}  // namespace orv::lin
