// The Windows reading service: list box entries, and the items of list views (the desktop's
// icons among them).
#include "platform/windows/win_constants.h"
#include "platform/windows/list_view_layout.h"
#include "platform/windows/message_params.h"
#include "platform/windows/transfer.h"
#include "platform/windows/windows_reading.h"
#include "text/text.h"

namespace orv {

namespace {
// How often an entry that grew while it was being read is read again.
constexpr int kReadAttempts = 3;
// Characters of the item text buffer, the terminating zero included.
constexpr std::int32_t kItemTextChars = 255;
// Hit-test flags sent in: on the icon, on the label, on the state icon.
constexpr std::uint32_t kHitTestFlags = 14;

// Drops a control character that ends the text (a lone one leaves nothing).
std::string WithoutTrailingControl(const std::string& s) {
  auto cps = text::ToCodePoints(s);
  if (cps.empty() || cps.back() >= 32) return s;
  cps.pop_back();
  return text::FromCodePoints(cps);
}
}  // namespace

ListPosition WindowsReading::ListEntryAt(Point screen, Hwnd window) {
  auto& w = windows();
  ListPosition found;
  // The point in the list box's client area; the first row counts as the second.
  Point client = screen;
  if (auto c = w.ScreenToWindowClient(window, client)) client = *c;
  if (client.y == 0) client.y = 1;

  // The entry nearest the point; past 65535 the point lies outside the entries.
  std::int64_t hit = 0;
  if (auto packed = msg::PackPoint(client)) {
    if (auto r = w.SendMessage(window, win::LB_ITEMFROMPOINT, 0, *packed)) hit = *r;
  }
  found.outside = hit > 65535;
  found.index = static_cast<std::int32_t>(hit & 0xFFFF);

  if (auto top = w.SendMessage(window, win::LB_GETTOPINDEX, 0, 0)) found.topIndex = static_cast<std::int32_t>(*top);
  return found;
}

std::optional<std::string> WindowsReading::ListEntryText(Hwnd window, std::int32_t index) {
  std::int64_t length = 0;
  if (auto r = windows().SendMessage(window, win::LB_GETTEXTLEN, static_cast<std::uint64_t>(index), 0)) length = *r;
  // The item data of an owner-drawn list without strings is not text.
  const auto entry = ReadListEntry(window, index, length);
  if (!entry || entry->find(u'\0') != std::u16string::npos) return std::nullopt;
  return text::FromUtf16(*entry);
}

// The entry's text as the list box holds it, zero characters included. nullopt when it
// cannot be read.
//
// The message has no size: the list box writes the whole entry. The block is sized from
// the length asked just before, and the block never takes more than it holds; an entry
// that grew in between comes back cut or refused, and is then asked for again.
std::optional<std::u16string> WindowsReading::ReadListEntry(Hwnd window, std::int32_t index, std::int64_t length) {
  auto& w = windows();
  const Pid process = w.GetWindowProcessId(window);
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    if (length <= 0) return std::u16string();
    // The entry, its terminating zero and one spare character; a length reported beyond
    // what a copy can take (the list box's word) makes no buffer.
    if (length > static_cast<std::int64_t>(transfer::kMaxCopy) - 2) return std::nullopt;
    const std::int64_t units = length + 2;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(2 * units), 0);
    transfer::ScopedBlock block(blocks(), static_cast<std::uint32_t>(buffer.size()), process,
                                BlockKind::SystemCopied);
    std::int64_t copied = -1;
    if (block.CopyTextTo(buffer)) {
      if (auto r = w.SendMessage(window, win::LB_GETTEXT, static_cast<std::uint64_t>(index), block.argument())) {
        copied = *r;
      }
      if (!block.CopyTextFrom(buffer)) copied = -1;
    }
    block.Release();
    if (copied >= 0 && copied <= length) {
      std::u16string entry;
      for (std::int64_t i = 0; i < copied; ++i) {
        entry.push_back(static_cast<char16_t>(buffer[2 * i] | (buffer[2 * i + 1] << 8)));
      }
      return entry;
    }
    // Cut (more came back than was asked for) or refused: the entry may have grown since
    // its length was asked. Asked again, an entry that did not grow cannot be read.
    std::int64_t now = -1;
    if (auto r = w.SendMessage(window, win::LB_GETTEXTLEN, static_cast<std::uint64_t>(index), 0)) now = *r;
    if (copied > length) now = std::max(now, copied);
    if (now <= length) return std::nullopt;
    length = now;
  }
  return std::nullopt;
}

std::string WindowsReading::IconText(Hwnd window, std::int32_t item) {
  if (item == -1) return "";
  auto& w = windows();
  const Pid process = w.GetWindowProcessId(window);
  const bool process64 = w.IsProcess64Bit(process).value_or(false);
  const auto textBytes = static_cast<std::uint32_t>(2 * kItemTextChars);
  transfer::ScopedBlock textBlock(blocks(), textBytes, process, BlockKind::TargetProcess);
  const auto request = listview::TextRequest(process64, item, textBlock.address(), kItemTextChars);
  transfer::ScopedBlock itemBlock(blocks(), static_cast<std::uint32_t>(request.size()), process,
                                  BlockKind::TargetProcess);
  // One character more than the block holds stays zero, so the text always ends.
  std::vector<std::uint8_t> local(textBytes + 2, 0);
  if (textBlock.made() && itemBlock.CopyTo(request)) {
    w.SendMessage(window, win::LVM_GETITEMW, 0, itemBlock.argument());
    textBlock.CopyTextFrom(std::span(local).first(textBytes));
  }
  textBlock.Release();
  itemBlock.Release();
  return text::FromUtf16(transfer::Utf16FromBytes(local));
}

IconPosition WindowsReading::IconAt(Point screen, Hwnd window) {
  auto& w = windows();
  IconPosition found;
  Point client = screen;
  if (auto c = w.ScreenToWindowClient(window, client)) client = *c;

  // Hit test, in a block of the control's process that is released every time. A round
  // trip that fails finds no item.
  listview::HitTest hit;
  {
    const Pid process = w.GetWindowProcessId(window);
    const auto request = listview::EncodeHitTest({client, kHitTestFlags, -1, 0});
    transfer::ScopedBlock block(blocks(), listview::kHitTestSize, process, BlockKind::TargetProcess);
    std::vector<std::uint8_t> answer(listview::kHitTestSize, 0);
    const bool sent = block.CopyTo(request) && w.SendMessage(window, win::LVM_HITTEST, 0, block.argument()) &&
                      block.CopyFrom(answer);
    if (sent) hit = listview::DecodeHitTest(answer);
  }
  found.item = hit.item;
  found.onIcon = (hit.flags & (win::LVHT_ONITEMICON | win::LVHT_ONITEMLABEL)) != 0;
  found.text = WithoutTrailingControl(IconText(window, hit.item));
  return found;
}

}  // namespace orv
