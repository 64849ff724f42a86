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
  const auto units = static_cast<std::size_t>(length) + 1;  // the text and its terminator
  // The copies count characters in 16 bits: a text of 32767 characters or more cannot be
  // copied, so its buffer is never made and the text comes from GetWindowText below.
  std::string result;
  if (units <= transfer::kMaxCopy) {
    // A buffer of blanks; what the window writes replaces its start. The system copies
    // the text between the processes, and the block's size is the message's limit.
    std::vector<std::uint8_t> buffer = transfer::Utf16Bytes(std::u16string(units, u' '));
    const Address block = transfer::Allocate(os.blocks, static_cast<std::uint32_t>(buffer.size()), process,
                                             BlockKind::SystemCopied);
    if (transfer::CopyTextTo(os.blocks, buffer, block, process)) {
      os.windows.SendMessage(window, win::WM_GETTEXT, units, static_cast<std::int64_t>(block));
      transfer::CopyTextFrom(os.blocks, buffer, block, process);
    }
    transfer::Free(os.blocks, block, process);
    result = text::FromUtf16(transfer::Utf16FromBytes(buffer));
  }
  if (text::IsBlank(result)) {
    if (auto fallback = os.windows.GetWindowText(window, static_cast<int>(units))) {
      result = text::Left(*fallback, length);
    }
  }
  return result;
}

}  // namespace orv
