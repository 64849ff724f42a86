#include "platform/windows/list_view_layout.h"

#include "platform/windows/transfer.h"
#include "platform/windows/win_constants.h"

namespace orv::listview {

std::vector<std::uint8_t> TextRequest(bool process64, std::int32_t item, Address textBlock, std::int32_t textMax) {
  const ItemLayout& l = ItemLayoutFor(process64);
  std::vector<std::uint8_t> bytes(l.size, 0);
  transfer::Put32(bytes, l.mask, win::LVIF_TEXT);
  transfer::Put32(bytes, l.item, static_cast<std::uint32_t>(item));
  if (l.pointerSize == 8) {
    transfer::Put64(bytes, l.text, textBlock);
  } else {
    transfer::Put32(bytes, l.text, static_cast<std::uint32_t>(textBlock));
  }
  transfer::Put32(bytes, l.textMax, static_cast<std::uint32_t>(textMax));
  return bytes;
}

std::vector<std::uint8_t> EncodeHitTest(const HitTest& hit) {
  std::vector<std::uint8_t> bytes(kHitTestSize, 0);
  transfer::Put32(bytes, 0, static_cast<std::uint32_t>(hit.point.x));
  transfer::Put32(bytes, 4, static_cast<std::uint32_t>(hit.point.y));
  transfer::Put32(bytes, 8, hit.flags);
  transfer::Put32(bytes, 12, static_cast<std::uint32_t>(hit.item));
  transfer::Put32(bytes, 16, static_cast<std::uint32_t>(hit.subItem));
  return bytes;
}

HitTest DecodeHitTest(const std::vector<std::uint8_t>& bytes) {
  HitTest hit;
  if (bytes.size() < kHitTestSize) return hit;
  hit.point.x = static_cast<std::int32_t>(transfer::Get32(bytes, 0));
  hit.point.y = static_cast<std::int32_t>(transfer::Get32(bytes, 4));
  hit.flags = transfer::Get32(bytes, 8);
  hit.item = static_cast<std::int32_t>(transfer::Get32(bytes, 12));
  hit.subItem = static_cast<std::int32_t>(transfer::Get32(bytes, 16));
  return hit;
}

}  // namespace orv::listview
