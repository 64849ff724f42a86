// What wakes the sleeping poll timer, as the low-level hooks hear of the input.
//
// The timer sleeps only at rest, so it wakes for whatever can end a rest: a move of the
// pointer, a mouse button, Ctrl or Shift going down or up. Any other key wakes it too and
// keeps it awake for a while: a screen reader moves the pointer on a key of its own (mouse
// routing), and such a move reaches no hook. The hooks hear of an input before the system
// has applied it: while the hook runs, the pointer position and the key states still show
// the old values.
#pragma once

#include <cstdint>

namespace orv::win32 {

// Every mouse message but the wheels' (a wheel turn moves neither the pointer nor a button).
bool MouseMessageWakes(std::uint32_t message);

enum class KeyWake {
  None,      // nothing that can end a rest
  Modifier,  // Ctrl or Shift went down or up
  Typed,     // another key went down (or repeats while held)
};

// The keys by the virtual keys the keyboard hook reports (either Ctrl, either Shift).
class KeyWatch {
 public:
  KeyWake Report(std::uint32_t virtualKey, bool down);

 private:
  std::uint32_t modifiersDown_ = 0;  // one bit per key; a held key repeats its presses
};

// How often the sleeping timer looks where the pointer is, where the system does not
// announce cursor moves to accessibility clients (Wine): a pointer put somewhere by another
// program, or moved over a window whose thread hangs, reaches no hook there. Where the
// system announces them (Windows), nothing needs a look that often.
inline constexpr std::uint32_t kQuickLookMs = 50;

// How long a typed key keeps the timer awake.
inline constexpr std::uint32_t kTypedAwakeMs = 1000;

// Whether the timer may sleep at the end of a tick that began at tickStartMs, when
// inputsAtStart inputs had been heard by then and inputsNow have been heard now: no input
// came while the tick ran, the last one came at least one interval before the tick began
// (so that the system had applied it when the tick looked), and the last typed key at least
// kTypedAwakeMs before. Times are the system's millisecond counter, which wraps; 0 inputs
// or a typed time of 0 mean none yet.
bool MaySleep(std::uint32_t inputsAtStart, std::uint32_t inputsNow, std::uint32_t tickStartMs,
              std::uint32_t lastInputMs, std::uint32_t lastTypedMs, std::uint32_t intervalMs);

}  // namespace orv::win32
