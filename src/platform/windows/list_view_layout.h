// The list-view structures that travel into another process, laid out byte by byte.
//
// A list view reads these structures in its own process, with its own pointer size: a
// 32-bit process expects 4-byte pointers, a 64-bit process 8-byte pointers aligned to 8,
// which moves every field after the first pointer. The hit-test structure holds no pointer
// and is the same for both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/windows/windows_system.h"

namespace orv::listview {

// LVITEMW up to and including iIndent.
struct ItemLayout {
  std::size_t size;
  std::size_t mask, item, subItem, state, stateMask;
  std::size_t text;  // pszText
  std::size_t pointerSize;
  std::size_t textMax, image, param, indent;
};

inline constexpr ItemLayout kItem32{40, 0, 4, 8, 12, 16, 20, 4, 24, 28, 32, 36};
inline constexpr ItemLayout kItem64{56, 0, 4, 8, 12, 16, 24, 8, 32, 36, 40, 48};
inline constexpr const ItemLayout& ItemLayoutFor(bool process64) { return process64 ? kItem64 : kItem32; }

// An item request asking for the text of `item` (subitem 0) into `textBlock`, which holds
// `textMax` UTF-16 characters, the terminating zero included.
std::vector<std::uint8_t> TextRequest(bool process64, std::int32_t item, Address textBlock, std::int32_t textMax);

// LVHITTESTINFO: point, flags, item, subitem.
inline constexpr std::size_t kHitTestSize = 20;
struct HitTest {
  Point point;            // client coordinates
  std::uint32_t flags = 0;
  std::int32_t item = -1;
  std::int32_t subItem = 0;
};
std::vector<std::uint8_t> EncodeHitTest(const HitTest& hit);
HitTest DecodeHitTest(const std::vector<std::uint8_t>& bytes);

}  // namespace orv::listview
