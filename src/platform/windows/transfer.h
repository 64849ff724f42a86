// The transfer interface: memory blocks that another process's window can use as a
// message's pointer argument.
//
// Every use follows one order: take the window's process; allocate; copy the prepared
// local buffer in; send the message with the block's address; copy back where the caller
// needs what the window wrote; release. No result is tested by the readers: a failed
// allocation or copy leaves the local buffer as it was.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/windows/windows_system.h"

namespace orv::transfer {

// The byte count of a copy is a 16-bit signed value: a count above 32767 fails.
inline constexpr std::size_t kMaxCopy = 32767;

inline Address Allocate(CrossProcess& blocks, std::uint32_t size, Pid process, BlockKind kind) {
  return blocks.AllocateBlock(size, process, kind);
}

inline bool CopyTo(CrossProcess& blocks, std::span<const std::uint8_t> local, Address block, Pid process) {
  if (local.size() > kMaxCopy || block == 0) return false;
  return blocks.CopyToBlock(block, local, process);
}

inline bool CopyFrom(CrossProcess& blocks, std::span<std::uint8_t> local, Address block, Pid process) {
  if (local.size() > kMaxCopy || block == 0) return false;
  return blocks.CopyFromBlock(block, local, process);
}

// A text buffer of UTF-16 characters: the count a copy passes is the number of
// characters, so the 16-bit limit applies to characters as it does for single-byte text.
inline bool CopyTextTo(CrossProcess& blocks, std::span<const std::uint8_t> local, Address block, Pid process) {
  if (local.size() / 2 > kMaxCopy || block == 0) return false;
  return blocks.CopyToBlock(block, local, process);
}

inline bool CopyTextFrom(CrossProcess& blocks, std::span<std::uint8_t> local, Address block, Pid process) {
  if (local.size() / 2 > kMaxCopy || block == 0) return false;
  return blocks.CopyFromBlock(block, local, process);
}

inline bool Free(CrossProcess& blocks, Address block, Pid process) {
  if (block == 0) return false;
  return blocks.FreeBlock(block, process);
}

// A block lent to another process for one reading. The reading releases it where it is done
// with it; a way out before that (an early return, an exception) releases it on leaving the
// scope, so no block is ever left behind.
class ScopedBlock {
 public:
  ScopedBlock(CrossProcess& blocks, std::uint32_t size, Pid process, BlockKind kind)
      : blocks_(blocks), process_(process), block_(Allocate(blocks, size, process, kind)) {}
  ScopedBlock(const ScopedBlock&) = delete;
  ScopedBlock& operator=(const ScopedBlock&) = delete;
  ~ScopedBlock() { Release(); }

  Address address() const { return block_; }
  bool made() const { return block_ != 0; }
  bool CopyTo(std::span<const std::uint8_t> local) { return transfer::CopyTo(blocks_, local, block_, process_); }
  bool CopyFrom(std::span<std::uint8_t> local) { return transfer::CopyFrom(blocks_, local, block_, process_); }
  bool CopyTextTo(std::span<const std::uint8_t> local) {
    return transfer::CopyTextTo(blocks_, local, block_, process_);
  }
  bool CopyTextFrom(std::span<std::uint8_t> local) { return transfer::CopyTextFrom(blocks_, local, block_, process_); }
  // The block as a message's pointer argument.
  std::int64_t argument() const { return static_cast<std::int64_t>(block_); }
  void Release() {
    if (block_ == 0) return;
    Free(blocks_, block_, process_);
    block_ = 0;
  }

 private:
  CrossProcess& blocks_;
  Pid process_;
  Address block_;
};

// UTF-16 text as little-endian bytes, and back (up to the first zero character).
std::vector<std::uint8_t> Utf16Bytes(std::u16string_view units);
std::u16string Utf16FromBytes(std::span<const std::uint8_t> bytes);
// Little-endian fields inside a structure buffer.
void Put32(std::span<std::uint8_t> buffer, std::size_t offset, std::uint32_t value);
void Put64(std::span<std::uint8_t> buffer, std::size_t offset, std::uint64_t value);
std::uint32_t Get32(std::span<const std::uint8_t> buffer, std::size_t offset);

}  // namespace orv::transfer
