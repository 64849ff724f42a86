#include "platform/win32/pure/input_wake.h"

namespace orv::win32 {

namespace {
constexpr std::uint32_t kMouseWheel = 0x020A;
constexpr std::uint32_t kMouseHorizontalWheel = 0x020E;

// The bit of a Ctrl or Shift key; 0 for any other key.
std::uint32_t ModifierBit(std::uint32_t virtualKey) {
  switch (virtualKey) {
    case 0x10: return 1u << 0;  // Shift
    case 0x11: return 1u << 1;  // Ctrl
    case 0xA0: return 1u << 2;  // left Shift
    case 0xA1: return 1u << 3;  // right Shift
    case 0xA2: return 1u << 4;  // left Ctrl
    case 0xA3: return 1u << 5;  // right Ctrl
    default: return 0;
  }
}
}  // namespace

bool MouseMessageWakes(std::uint32_t message) { return message != kMouseWheel && message != kMouseHorizontalWheel; }

KeyWake KeyWatch::Report(std::uint32_t virtualKey, bool down) {
  const std::uint32_t bit = ModifierBit(virtualKey);
  if (bit == 0) return down ? KeyWake::Typed : KeyWake::None;
  const bool was = (modifiersDown_ & bit) != 0;
  if (down) {
    modifiersDown_ |= bit;
  } else {
    modifiersDown_ &= ~bit;
  }
  return was != down ? KeyWake::Modifier : KeyWake::None;
}

bool MaySleep(std::uint32_t inputsAtStart, std::uint32_t inputsNow, std::uint32_t tickStartMs,
              std::uint32_t lastInputMs, std::uint32_t lastTypedMs, std::uint32_t intervalMs) {
  if (inputsNow != inputsAtStart) return false;
  if (inputsNow == 0) return true;  // nothing heard yet
  // Unsigned differences: the counter wraps after 49.7 days.
  if (tickStartMs - lastInputMs < intervalMs) return false;
  return lastTypedMs == 0 || tickStartMs - lastTypedMs >= kTypedAwakeMs;
}

}  // namespace orv::win32
