// The shell (opening a document or link) and the clipboard.
#include "platform/win32/internal.h"

#include <cstring>

#include "text/text.h"

namespace orv::win32 {

namespace {
// Another program may hold the clipboard for a moment. Opened for no window, the emptying
// would leave the clipboard without an owner, and the system then refuses the text.
bool OpenClipboardSoon(Hwnd owner) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (OpenClipboard(ToHwnd(owner))) return true;
    Sleep(10);
  }
  return false;
}

// A movable global block holding the bytes, as the clipboard takes them; nullptr on failure.
HGLOBAL GlobalCopy(const void* bytes, std::size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return nullptr;
  void* p = GlobalLock(block);
  if (!p) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(p, bytes, size);
  GlobalUnlock(block);
  return block;
}
}  // namespace

Hwnd W32Shell::Panel() { return toolkit_.PanelWindow(); }

bool W32Shell::OpenLink(const std::string& link) {
  const std::wstring f = Wide(link);
  const HINSTANCE r = ShellExecuteW(ToHwnd(Panel()), L"open", f.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  // Results up to 32 are the system's reasons for failing.
  return reinterpret_cast<std::intptr_t>(r) > 32;
}

bool W32Shell::ClipboardClear() {
  if (!OpenClipboardSoon(Panel())) return false;
  const bool ok = EmptyClipboard() != FALSE;
  CloseClipboard();
  return ok;
}

bool W32Shell::ClipboardSetText(const std::string& text) {
  const Hwnd owner = Panel();
  // The text in both forms: programs that read only the single-byte form get the same
  // text as far as the system code page can hold it.
  const std::u16string wide = text::ToUtf16(text) + u'\0';
  const std::string narrow = ToSystemCodePage(text) + '\0';
  if (!OpenClipboardSoon(owner)) return false;
  bool ok = EmptyClipboard() != FALSE;
  if (ok) {
    HGLOBAL w = GlobalCopy(wide.data(), wide.size() * sizeof(char16_t));
    if (w && !SetClipboardData(CF_UNICODETEXT, w)) {
      GlobalFree(w);
      w = nullptr;
    }
    HGLOBAL n = GlobalCopy(narrow.data(), narrow.size());
    if (n && !SetClipboardData(CF_TEXT, n)) {
      GlobalFree(n);
      n = nullptr;
    }
    ok = w != nullptr && n != nullptr;
  }
  CloseClipboard();
  return ok;
}

}  // namespace orv::win32
