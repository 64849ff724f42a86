// Packing and splitting the values that window messages carry.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/platform.h"

namespace orv::msg {

// A client point packed into a message's second parameter (y in the high 16 bits, x in the
// low 16 bits) as a signed 32-bit sum; nullopt when the sum does not fit.
inline std::optional<std::int32_t> PackPoint(Point p) {
  const std::int64_t v = static_cast<std::int64_t>(p.y) * 65536 + p.x;
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

// The low 16 bits of a result, and the result divided by 65536 (rounding towards zero).
inline std::int32_t Low(std::int32_t r) { return r & 0xFFFF; }
inline std::int32_t High(std::int32_t r) { return r / 65536; }

}  // namespace orv::msg
