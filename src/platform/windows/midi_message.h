// A MIDI short message as the Windows MIDI functions take it.
#pragma once

#include <cstdint>

namespace orv::windows {

// The status byte in the low byte, the first data value times 256 and the second times
// 65536 added to it, unmasked: a data value above 255 reaches into the next byte, as the
// program has always sent it.
inline std::uint32_t PackShortMessage(std::uint8_t status, std::int64_t data1, std::int64_t data2) {
  return static_cast<std::uint32_t>(status) + 256u * static_cast<std::uint32_t>(data1) +
         65536u * static_cast<std::uint32_t>(data2);
}

}  // namespace orv::windows
