// Window messages at the system boundary: how the seam's 64-bit arguments fit the
// build's message parameters, and how a message that writes into a buffer of the
// program's own is kept inside that buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace orv::win32 {

struct MessageArgs {
  std::uint64_t wParam = 0;
  std::int64_t lParam = 0;
};

// The arguments as the system call takes them for a build whose pointers have
// pointerBits bits. A 32-bit build has a 32-bit unsigned wParam and a 32-bit lParam,
// which carries either a signed number or an address: values outside what 32 bits can
// say give nullopt (the message is not sent rather than sent with a cut-off address).
std::optional<MessageArgs> PackMessageArgs(std::uint64_t wParam, std::int64_t lParam, int pointerBits);

// The message's result widened to 64 bits (a 32-bit build's result is signed).
std::int64_t WidenResult(std::int64_t raw, int pointerBits);

// How to send a message whose pointer argument is a buffer of the program's own, which
// the system copies between the processes. `send` false: the message is not sent (it
// fails), because the window could write past the buffer.
struct OwnBufferPlan {
  bool send = false;
  std::uint64_t wParam = 0;  // the message's wParam to use
};

// What is known about the buffer and the message's target, asked right before sending.
struct OwnBufferFacts {
  std::size_t bufferBytes = 0;
  // EM_GETLINE: the character limit the caller stored in the buffer's first 16 bits.
  std::uint16_t firstWord = 0;
  // LB_GETTEXT / CB_GETLBTEXT: the entry's length in characters (LB_GETTEXTLEN /
  // CB_GETLBTEXTLEN for the same index); nullopt when it could not be asked.
  std::optional<std::int64_t> entryLength;
};

// - WM_GETTEXT: the character limit (wParam) is cut to the buffer.
// - EM_GETLINE: the stored limit must fit the buffer.
// - LB_GETTEXT, CB_GETLBTEXT carry no limit: the entry plus its terminating zero must fit,
//   and so must the 8 bytes of item data that a list without strings writes instead.
// - Other messages are sent unchanged.
OwnBufferPlan PlanOwnBufferMessage(std::uint32_t message, std::uint64_t wParam, const OwnBufferFacts& facts);

// Whether a message needs the entry's length asked first (see OwnBufferFacts), and
// which message asks it.
std::optional<std::uint32_t> LengthQueryFor(std::uint32_t message);

}  // namespace orv::win32
