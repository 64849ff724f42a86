#include "explore/desktop_icons.h"

#include "core/mouse.h"
#include "explore/list_view_layout.h"
#include "explore/transfer.h"
#include "platform/win_constants.h"
#include "text/text.h"

namespace orv {

namespace {
// Characters of the item text buffer, the terminating zero included.
constexpr std::int32_t kItemTextChars = 255;
// Hit-test flags sent in: on the icon, on the label, on the state icon.
constexpr std::uint32_t kHitTestFlags = 14;
// Ancestors looked at for a list view's caption.
constexpr int kCaptionLevels = 33;

// Drops a control character that ends the text (a lone one leaves nothing).
std::string WithoutTrailingControl(const std::string& s) {
  auto cps = text::ToCodePoints(s);
  if (cps.empty() || cps.back() >= 32) return s;
  cps.pop_back();
  return text::FromCodePoints(cps);
}
}  // namespace

void DesktopIconReader::FindDesktopIconView() {
  auto& w = m_.os.windows;
  const Hwnd manager = w.FindWindow("Progman", "Program Manager");
  if (manager == 0) return;
  DesktopViewHost = w.GetFirstChild(manager);
  if (DesktopViewHost != 0) DesktopListView = w.GetFirstChild(DesktopViewHost);
}

std::string DesktopIconReader::GetListViewItemText(Hwnd window, std::int32_t item) {
  if (item == -1) return "";
  auto& os = m_.os;
  const Pid process = os.windows.GetWindowProcessId(window);
  const bool process64 = os.windows.IsProcess64Bit(process).value_or(false);
  const auto textBytes = static_cast<std::uint32_t>(2 * kItemTextChars);
  const Address textBlock = transfer::Allocate(os.blocks, textBytes, process, BlockKind::TargetProcess);
  const auto request = listview::TextRequest(process64, item, textBlock, kItemTextChars);
  const Address itemBlock =
      transfer::Allocate(os.blocks, static_cast<std::uint32_t>(request.size()), process, BlockKind::TargetProcess);
  // One character more than the block holds stays zero, so the text always ends.
  std::vector<std::uint8_t> local(textBytes + 2, 0);
  if (textBlock != 0 && transfer::CopyTo(os.blocks, request, itemBlock, process)) {
    os.windows.SendMessage(window, win::LVM_GETITEMW, 0, static_cast<std::int64_t>(itemBlock));
    transfer::CopyTextFrom(os.blocks, std::span(local).first(textBytes), textBlock, process);
  }
  transfer::Free(os.blocks, textBlock, process);
  transfer::Free(os.blocks, itemBlock, process);
  return text::FromUtf16(transfer::Utf16FromBytes(local));
}

bool DesktopIconReader::ReadDesktopIconAtPoint(std::int32_t x, std::int32_t y, Hwnd window) {
  auto& os = m_.os;
  auto& d = m_.dispatcher;
  auto& prefix = m_.prep.SpeechPrefix;
  IconReaderActed = true;
  bool result = false;

  Point client{x, y};
  if (auto c = os.windows.ScreenToClient(window, client)) client = *c;

  // Hit test, in a block of the control's process that is released every time. A round
  // trip that fails finds no item.
  listview::HitTest hit;
  {
    const Pid process = os.windows.GetWindowProcessId(window);
    const auto request = listview::EncodeHitTest({client, kHitTestFlags, -1, 0});
    const Address block = transfer::Allocate(os.blocks, listview::kHitTestSize, process, BlockKind::TargetProcess);
    std::vector<std::uint8_t> answer(listview::kHitTestSize, 0);
    const bool sent = transfer::CopyTo(os.blocks, request, block, process) &&
                      os.windows.SendMessage(window, win::LVM_HITTEST, 0, static_cast<std::int64_t>(block)) &&
                      transfer::CopyFrom(os.blocks, answer, block, process);
    if (sent) hit = listview::DecodeHitTest(answer);
    transfer::Free(os.blocks, block, process);
    IconHitBlockUsed = true;
  }
  const bool onIcon = (hit.flags & (win::LVHT_ONITEMICON | win::LVHT_ONITEMLABEL)) != 0;

  const std::string itemText = WithoutTrailingControl(GetListViewItemText(window, hit.item));
  const bool noText = text::IsBlank(itemText);

  if (d.OverDesktopIcons) {
    if (!d.WasOverDesktopIcons) {
      // Just arrived on the desktop: the word waits for the next text.
      prefix = "Desktop, ";
    } else if (noText) {
      prefix.clear();
      m_.speech.SpeakIfNew(std::string("Desktop "));
    } else {
      m_.speech.SpeakIfNew(std::string(itemText));
    }
  } else if (d.PreviousWindow == window && !noText) {
    d.SpeakObjectText(itemText);
    result = true;
  } else {
    // Arriving in another list view: the nearest ancestor with a text names it.
    Hwnd level = window;
    for (int i = 0; i < kCaptionLevels; ++i) {
      const Hwnd parent = os.windows.GetParent(level);
      if (parent == 0 || parent == DesktopListView) break;
      const std::string caption = text::Trim(m_.windowText.ReadWindowText(parent));
      if (!caption.empty()) {
        prefix = caption + ", ";
        result = true;
        break;
      }
      level = parent;
    }
    if (noText) {
      std::string caption = prefix;
      prefix.clear();
      m_.speech.SpeakIfNew(caption);
    }
  }

  if (!onIcon && LastOnIcon) {
    m_.events.PlayEventSound("OffIcon");
  } else if (onIcon && (hit.item != LastIconItem || !LastOnIcon)) {
    m_.events.PlayEventSound("NewIcon");
    LastIconItem = hit.item;
  }
  LastOnIcon = onIcon;
  return result;
}

}  // namespace orv
