#include "platform/win32/pure/messages.h"

#include <algorithm>
#include <limits>

#include "platform/windows/win_constants.h"

namespace orv::win32 {

std::optional<MessageArgs> PackMessageArgs(std::uint64_t wParam, std::int64_t lParam, int pointerBits) {
  if (pointerBits >= 64) return MessageArgs{wParam, lParam};
  if (wParam > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  if (lParam < std::numeric_limits<std::int32_t>::min() || lParam > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max()))
    return std::nullopt;
  // An address above 2 GB travels as the same 32 bits.
  const auto bits = static_cast<std::uint32_t>(static_cast<std::uint64_t>(lParam) & 0xFFFFFFFFu);
  return MessageArgs{wParam, static_cast<std::int64_t>(static_cast<std::int32_t>(bits))};
}

std::int64_t WidenResult(std::int64_t raw, int pointerBits) {
  if (pointerBits >= 64) return raw;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(raw) & 0xFFFFFFFFu));
}

std::optional<std::uint32_t> LengthQueryFor(std::uint32_t message) {
  if (message == win::LB_GETTEXT) return win::LB_GETTEXTLEN;
  if (message == win::CB_GETLBTEXT) return win::CB_GETLBTEXTLEN;
  return std::nullopt;
}

OwnBufferPlan PlanOwnBufferMessage(std::uint32_t message, std::uint64_t wParam, const OwnBufferFacts& facts) {
  const std::uint64_t capacityChars = facts.bufferBytes / 2;
  switch (message) {
    case win::WM_GETTEXT:
      return {capacityChars > 0, std::min<std::uint64_t>(wParam, capacityChars)};
    case win::EM_GETLINE:
      // The limit is read from the buffer itself, so the buffer must hold it too.
      return {facts.bufferBytes >= 2 && facts.firstWord <= capacityChars, wParam};
    case win::LB_GETTEXT:
    case win::CB_GETLBTEXT: {
      if (!facts.entryLength || *facts.entryLength < 0) return {false, wParam};
      // The length is the other program's word: one that cannot fit is not counted on.
      const auto chars = static_cast<std::uint64_t>(*facts.entryLength);
      if (chars >= capacityChars) return {false, wParam};
      const auto textBytes = (chars + 1) * 2;
      const std::uint64_t needed = std::max<std::uint64_t>(textBytes, 8);
      return {needed <= facts.bufferBytes, wParam};
    }
    default:
      return {true, wParam};
  }
}

}  // namespace orv::win32
