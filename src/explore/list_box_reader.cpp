#include "explore/list_box_reader.h"

#include "core/mouse.h"
#include "explore/message_params.h"
#include "explore/transfer.h"
#include "platform/win_constants.h"
#include "text/text.h"

namespace orv {

namespace {
// How often an entry that grew while it was being read is read again.
constexpr int kReadAttempts = 3;

// The entry's text as the list box holds it, zero characters included (the item data of an
// owner-drawn list without strings is not text). nullopt when it cannot be read.
//
// The message has no size: the list box writes the whole entry. The block is sized from
// the length asked just before, and the block never takes more than it holds; an entry
// that grew in between comes back cut or refused, and is then asked for again.
std::optional<std::u16string> ReadEntry(Mouse& m, Hwnd window, std::int32_t index, std::int64_t length) {
  auto& os = m.os;
  const Pid process = os.windows.GetWindowProcessId(window);
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    if (length <= 0) return std::u16string();
    // The entry, its terminating zero and one spare character.
    const std::int64_t units = length + 2;
    if (units > static_cast<std::int64_t>(transfer::kMaxCopy)) return std::nullopt;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(2 * units), 0);
    const Address block =
        transfer::Allocate(os.blocks, static_cast<std::uint32_t>(buffer.size()), process, BlockKind::SystemCopied);
    std::int64_t copied = -1;
    if (transfer::CopyTextTo(os.blocks, buffer, block, process)) {
      if (auto r = os.windows.SendMessage(window, win::LB_GETTEXT, static_cast<std::uint64_t>(index),
                                          static_cast<std::int64_t>(block))) {
        copied = *r;
      }
      if (!transfer::CopyTextFrom(os.blocks, buffer, block, process)) copied = -1;
    }
    transfer::Free(os.blocks, block, process);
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
    if (auto r = os.windows.SendMessage(window, win::LB_GETTEXTLEN, static_cast<std::uint64_t>(index), 0)) now = *r;
    if (copied > length) now = std::max(now, copied);
    if (now <= length) return std::nullopt;
    length = now;
  }
  return std::nullopt;
}
}  // namespace

bool ListBoxReader::ReadListBoxItemAtPoint(std::int32_t x, std::int32_t y, Hwnd window) {
  auto& os = m_.os;
  // 1. The point in the list box's client area; the first row counts as the second.
  Point client{x, y};
  if (auto c = os.windows.ScreenToClient(window, client)) client = *c;
  if (client.y == 0) client.y = 1;

  // 2. The entry nearest the point, and whether the point lies outside the entries.
  std::int64_t hit = 0;
  if (auto packed = msg::PackPoint(client)) {
    if (auto r = os.windows.SendMessage(window, win::LB_ITEMFROMPOINT, 0, *packed)) hit = *r;
  }
  const bool outside = hit > 65535;
  const auto index = static_cast<std::int32_t>(hit & 0xFFFF);

  // 3. Scrolling since the last reading in the same list box.
  if (auto top = os.windows.SendMessage(window, win::LB_GETTOPINDEX, 0, 0)) {
    const auto newTop = static_cast<std::int32_t>(*top);
    if (!m_.dispatcher.IsNewWindow) {
      if (LastTopIndex > newTop) {
        m_.events.PlayEventSound("ScrollUp");
      } else if (LastTopIndex < newTop) {
        m_.events.PlayEventSound("ScrollDown");
      }
    }
    LastTopIndex = newTop;
  }

  // 4. Below the last entry.
  if (outside) {
    m_.events.PlayEventSound("OffVisibleArea");
    return false;
  }
  // 5. The same entry as last time says nothing more.
  if (index == LastListItem) return false;
  LastListItem = index;
  m_.events.PlayEventSound("ListBoxHit");

  // 6. The entry's text; an entry without text gives the class words.
  std::int64_t length = 0;
  if (auto r = os.windows.SendMessage(window, win::LB_GETTEXTLEN, static_cast<std::uint64_t>(index), 0)) length = *r;
  const auto entry = ReadEntry(m_, window, index, length);
  if (!entry || entry->find(u'\0') != std::u16string::npos) return false;
  m_.dispatcher.SpeakObjectText(text::FromUtf16(*entry));
  return true;
}

}  // namespace orv
