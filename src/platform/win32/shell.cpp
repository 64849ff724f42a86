// The shell (opening a document or link) and the clipboard.
#include "platform/win32/internal.h"

#include <cstring>

#include "text/text.h"

namespace orv::win32 {

namespace {
const wchar_t* OrNull(const std::wstring& s) { return s.empty() ? nullptr : s.c_str(); }

// Another program may hold the clipboard for a moment.
bool OpenClipboardSoon() {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (OpenClipboard(nullptr)) return true;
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

std::int64_t W32Shell::ShellExecute(Hwnd parent, const std::string& operation, const std::string& file,
                                    const std::string& parameters, const std::string& directory, std::int32_t show) {
  const std::wstring op = Wide(operation), f = Wide(file), params = Wide(parameters), dir = Wide(directory);
  const HINSTANCE r = ShellExecuteW(ToHwnd(parent), OrNull(op), f.c_str(), OrNull(params), OrNull(dir), show);
  return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(r));
}

bool W32Shell::ClipboardClear() {
  if (!OpenClipboardSoon()) return false;
  const bool ok = EmptyClipboard() != FALSE;
  CloseClipboard();
  return ok;
}

bool W32Shell::ClipboardSetText(const std::string& text) {
  // The text in both forms: programs that read only the single-byte form get the same
  // text as far as the system code page can hold it.
  const std::u16string wide = text::ToUtf16(text) + u'\0';
  const std::string narrow = ToSystemCodePage(text) + '\0';
  if (!OpenClipboardSoon()) return false;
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
