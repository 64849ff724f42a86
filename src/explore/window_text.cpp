#include "explore/window_text.h"

#include "core/mouse.h"
#include "explore/transfer.h"
#include "platform/win_constants.h"
#include "text/text.h"

namespace orv {

std::string WindowTextReader::ReadWindowText(Hwnd window) {
  auto& os = m_.os;
  std::int64_t length = 0;
  if (auto r = os.windows.SendMessage(window, win::WM_GETTEXTLENGTH, 0, 0)) length = *r;
  if (length <= 0 || length >= INT32_MAX) return "";
  const Pid process = os.windows.GetWindowProcessId(window);
  // A buffer of length + 1 blanks; what the window writes replaces its start.
  const auto units = static_cast<std::size_t>(length) + 1;
  std::vector<std::uint8_t> buffer = transfer::Utf16Bytes(std::u16string(units, u' '));
  // The text is copied between the processes by the system; the block's size in
  // characters is the message's limit. The copies count characters in 16 bits: a text of
  // 32767 characters or more keeps the blank buffer.
  const bool copyable = units <= transfer::kMaxCopy;
  const Address block = transfer::Allocate(os.blocks, static_cast<std::uint32_t>(buffer.size()), process,
                                           BlockKind::SystemCopied);
  if (copyable && transfer::CopyTo(os.blocks, buffer, block, process)) {
    os.windows.SendMessage(window, win::WM_GETTEXT, units, static_cast<std::int64_t>(block));
    transfer::CopyFrom(os.blocks, buffer, block, process);
  }
  transfer::Free(os.blocks, block, process);
  std::string result = text::FromUtf16(transfer::Utf16FromBytes(buffer));
  if (text::IsBlank(result)) {
    if (auto fallback = os.windows.GetWindowText(window, static_cast<int>(units))) {
      result = text::Left(*fallback, length);
    }
  }
  return result;
}

}  // namespace orv
