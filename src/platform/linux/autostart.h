// Start at logon: the XDG autostart entry.
//
// Real: $XDG_CONFIG_HOME/autostart/orvella.desktop (see pure/autostart_entry.h for its text),
// which every XDG desktop (GNOME, KDE, Xfce, MATE, LXQt ...) starts at the user's logon.
// Writing replaces the entry in one step and is reported done only when the entry reads back
// as written; removing is reported done only when no entry is left.
// Emulated: nothing. Lacks: a machine-wide entry for every user (that would need root).
#pragma once

#include <string>

#include "platform/linux/pure/xdg.h"

namespace orv::lin {

struct AutostartResult {
  bool done = false;
  std::string error;  // why not, when not done
};

AutostartResult InstallAutostartEntry(const XdgDirs& dirs, const std::string& executable);
AutostartResult RemoveAutostartEntry(const XdgDirs& dirs);
bool AutostartEntryInstalled(const XdgDirs& dirs);

// The running program's own path (/proc/self/exe); "" when it cannot be read. When its file
// was replaced while it ran (a package upgrade), the path it was started by.
std::string RunningExecutable();

// The program file that a later start would run: the running program's path, also when
// its file was replaced while it ran (the new file at that path); "" when no program file
// is at that path any more.
std::string InstalledExecutable();

}  // namespace orv::lin
