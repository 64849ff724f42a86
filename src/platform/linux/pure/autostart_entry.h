// The XDG autostart entry that starts the program when the user logs on.
//
// A desktop entry's Exec value is a command line with its own quoting: an argument with a
// blank or another reserved character is put in double quotes, inside which ", `, $ and a
// backslash take a backslash; a literal % is written %%. The value as a whole is then a desktop-entry
// string, in which every backslash is doubled. A desktop entry is UTF-8 text: paths that are
// not UTF-8, and paths with control characters, cannot be written in one and are refused.
#pragma once

#include <optional>
#include <string>

namespace orv::lin {

// One argument quoted for an Exec value (before the string escaping); nullopt for an
// argument with a control character.
std::optional<std::string> QuoteExecArgument(const std::string& argument);

// Why the program at `executable` cannot be started by an entry, in words the user can be
// told ("the path is not UTF-8 text"); "" when it can.
std::string AutostartPathProblem(const std::string& executable);

// The whole entry for the program at `executable` (an absolute path), lines ending in LF;
// nullopt when the path cannot be written in an entry (AutostartPathProblem says why).
std::optional<std::string> AutostartEntryText(const std::string& executable);

}  // namespace orv::lin
