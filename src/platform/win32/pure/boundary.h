// Values as they cross the system boundary: text in the buffers of the wide functions,
// predefined registry keys, and the time of day.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orv::win32 {

// The text a wide function left in a buffer of `capacity` characters: up to the first
// zero character, never beyond the buffer. A surrogate pair cut in two by the buffer's
// end gives U+FFFD for its first half.
std::string TextFromWideBuffer(const char16_t* buffer, std::size_t capacity);

// UTF-8 to the zero-terminated UTF-16 the wide functions take. Text after a zero
// character cannot reach the system and is left off.
std::u16string WideArgument(std::string_view utf8);

// A key value as the seam names it, turned into the bits of the system's key handle: the
// predefined roots (0x80000000 .. 0x80000006) are sign-extended on a 64-bit build, the
// way the system headers define them; open keys pass unchanged.
std::uint64_t RegistryHandleBits(std::uint64_t key, int pointerBits);

// Seconds since midnight, with the milliseconds.
double SecondsSinceMidnight(int hour, int minute, int second, int millisecond);

// A client coordinate in the display's pixels (what a program aware of each monitor's
// scaling counts), in the pixels of a window of `windowDpi` on a monitor of `monitorDpi`:
// the window's pixel that the display's pixel shows. Unchanged when either is unknown (0).
std::int32_t ToWindowPixels(std::int32_t displayPixels, std::uint32_t windowDpi, std::uint32_t monitorDpi);

// Whether a process runs as a 64-bit process: on 64-bit Windows every process that does
// not run under the 32-bit emulation layer; on 32-bit Windows none.
bool ProcessIs64Bit(bool systemIs64Bit, bool runsUnderWow64);

}  // namespace orv::win32
