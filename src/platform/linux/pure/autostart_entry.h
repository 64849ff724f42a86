// The XDG autostart entry that starts the program when the user logs on.
//
// A desktop entry's Exec value is a command line with its own quoting: an argument with a
// blank or another reserved character is put in double quotes, inside which ", `, $ and a
// backslash take a backslash; a literal % is written %%. The value as a whole is then a desktop-entry
// string, in which every backslash is doubled. Paths with control characters cannot be
// written safely and are refused.
#pragma once

#include <optional>
#include <string>

namespace orv::lin {

// One argument quoted for an Exec value (before the string escaping); nullopt for an
// argument with a control character.
std::optional<std::string> QuoteExecArgument(const std::string& argument);

// The whole entry for the program at `executable` (an absolute path), lines ending in LF;
// nullopt when the path cannot be written in an entry.
std::optional<std::string> AutostartEntryText(const std::string& executable);

}  // namespace orv::lin
