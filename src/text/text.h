// String helpers shared by every subsystem.
//
// Strings inside the program are UTF-8. Every length, position and count below is in
// characters (Unicode code points), not bytes, and positions are 1-based where the
// behaviour they serve counts from 1 (like the classic Mid/InStr family).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv::text {

// --- characters ------------------------------------------------------------------------

// Decodes UTF-8 into code points. Malformed bytes become U+FFFD, one per byte.
std::u32string ToCodePoints(std::string_view utf8);
std::string FromCodePoints(std::u32string_view cps);
std::string FromCodePoint(char32_t cp);

// UTF-16 (the form Windows' wide functions and messages use).
std::u16string ToUtf16(std::string_view utf8);
std::string FromUtf16(std::u16string_view utf16);

// Windows-1252, the single-byte code page the simulated desktop uses for its files.
// Characters the code page cannot hold become '?'.
std::string ToCp1252(std::string_view utf8);
std::string FromCp1252(std::string_view bytes);

// --- character-wise operations ----------------------------------------------------------

std::size_t Length(std::string_view s);
// First n characters (all when n exceeds the length; "" when n <= 0).
std::string Left(std::string_view s, long long n);
// Last n characters.
std::string Right(std::string_view s, long long n);
// n characters from the 1-based position start; n < 0 means "to the end".
// Returns nullopt when start < 1 (the classic call fails there); a start beyond the end
// gives "".
std::optional<std::string> Mid(std::string_view s, long long start, long long n = -1);
// 1-based position of the first occurrence of what at or after 1-based start; 0 when
// absent. An empty `what` is found at `start` (when start <= length + 1).
std::size_t InStr(std::string_view s, std::string_view what, std::size_t start = 1);
// 1-based position of the last occurrence of what that starts at or before `start`
// (0 = search from the end); 0 when absent.
std::size_t InStrRev(std::string_view s, std::string_view what, std::size_t start = 0);
bool Contains(std::string_view s, std::string_view what);
// Replaces every occurrence, scanning left to right; replacement text is not rescanned.
std::string Replace(std::string_view s, std::string_view find, std::string_view with);
// A find/replace pair of a list of rules.
using ReplaceRule = std::pair<const char*, const char*>;
// Applies each rule in turn over the whole text, each on the result of the one before.
std::string ReplaceEach(std::string s, std::initializer_list<ReplaceRule> rules);
std::string Remove(std::string_view s, std::string_view find);

// Case conversion for the letters of Latin-1, Latin Extended-A, Greek and Cyrillic;
// everything else is left as it is.
char32_t LowerChar(char32_t c);
char32_t UpperChar(char32_t c);
std::string ToLower(std::string_view s);
std::string ToUpper(std::string_view s);
// A letter is a character with distinct upper- and lower-case forms.
bool IsLetter(char32_t c);

// Trim removes spaces (U+0020) only, like the classic Trim family.
std::string Trim(std::string_view s);
std::string LTrim(std::string_view s);
std::string RTrim(std::string_view s);
bool IsBlank(std::string_view s);  // empty after Trim

// Splits into lines at CR LF, a lone CR or a lone LF, the way the classic Line Input reads
// a text file; a final line end does not start another line.
std::vector<std::string> SplitLines(std::string_view s);

// --- numbers ------------------------------------------------------------------------------

// The number at the start of the text: leading blanks (spaces and tabs) skipped, an
// optional sign, digits with an optional decimal point and fraction, and an optional
// exponent. 0 when the text does not start with a number.
double LeadingNumber(std::string_view s);
// Rounds to the nearest integer, halves to the even integer. nullopt when the result does
// not fit the range [lo, hi] (the conversion overflows).
std::optional<long long> RoundHalfEven(double v, long long lo, long long hi);
std::optional<int32_t> RoundToInt32(double v);
std::optional<int16_t> RoundToInt16(double v);
// Truncates toward zero; nullopt on overflow.
std::optional<int32_t> TruncateToInt32(double v);
// Plain decimal: optional minus sign, digits, and for a fraction a period and as many
// digits as needed (at most 15 significant digits), never an exponent or a leading space.
std::string FormatNumber(double v);

}  // namespace orv::text
