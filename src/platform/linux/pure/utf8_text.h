// Texts that come from other programs, made safe to pass on.
//
// A window's title, an application's name or an object's text reach the program as bytes
// that another program chose: they may be any length and need not be UTF-8. Before such a
// text goes on (to the program over the helper's line, to the speech server) it is made
// valid UTF-8 (each byte that is not part of a well-formed character becomes U+FFFD, a NUL
// becomes a blank, so that nothing after it is lost) and cut to a bound, at a character's
// boundary.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orv::lin {

// The most bytes of one text the helper sends.
inline constexpr std::size_t kMaxSentText = 4096;

std::string SafeText(std::string_view text, std::size_t maxBytes);

}  // namespace orv::lin
