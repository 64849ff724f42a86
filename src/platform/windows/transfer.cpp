#include "platform/windows/transfer.h"

namespace orv::transfer {

std::vector<std::uint8_t> Utf16Bytes(std::u16string_view units) {
  std::vector<std::uint8_t> out;
  out.reserve(units.size() * 2);
  for (char16_t u : units) {
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  return out;
}

std::u16string Utf16FromBytes(std::span<const std::uint8_t> bytes) {
  std::u16string out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto u = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (u == 0) break;
    out.push_back(u);
  }
  return out;
}

void Put32(std::span<std::uint8_t> buffer, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) buffer[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

void Put64(std::span<std::uint8_t> buffer, std::size_t offset, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) buffer[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t Get32(std::span<const std::uint8_t> buffer, std::size_t offset) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(buffer[offset + static_cast<std::size_t>(i)]) << (8 * i);
  return v;
}

}  // namespace orv::transfer
