// The probe of the end-to-end tests: tells the tests where things are on the Windows
// screen, reading the running programs the way a test would, never from fixed numbers.
//
//   probe.exe serve      reads one command a line from stdin, answers one JSON line each
//   probe.exe COMMAND... one command, one JSON line
//
// Commands (window handles in decimal):
//   tree                          top-level windows (class, text, rect, pid), visible ones with children
//   find CLASS|- TITLE|-          FindWindow; "-" for any
//   wait CLASS|- TITLE|- MS       FindWindow repeated until found or MS have passed
//   edit HWND                     an edit control's lines, each with its characters' screen positions
//   rich HWND                     a rich edit's characters with their screen positions
//   listview HWND                 a list view's items: text, icon and label rectangles on the screen
//   treeselect HWND A\B\C          select (and open the way to) a tree view item by its texts
//   move HWND X Y W H             SetWindowPos (no activation)
//   front HWND                    bring a window to the front and activate it
//   close HWND                    post WM_CLOSE
//   clipboard                     the clipboard's text in both text formats
//   speak TEXT FLAGS              late-bound SpVoice.Speak, as the program calls it (checks the double)
//   foreground                    the foreground window
//   at X Y                        the top-level window at a screen point (the one a click there reaches)
//   send HWND MSG WPARAM LPARAM   SendMessageTimeout with plain numbers (no pointers)
//   runblock                      makes the machine-wide Run key (64-bit view) impossible to
//                                 open or create, as for an account without administrator rights
//   rununblock                    puts an empty Run key back
#include <windows.h>
#include <commctrl.h>
#include <oleauto.h>
#include <richedit.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "calllog.h"

namespace {

using calllog::Quote;

std::string Num(long long v) { return std::to_string(v); }

std::string Rect(RECT r) {
  return "[" + Num(r.left) + "," + Num(r.top) + "," + Num(r.right) + "," + Num(r.bottom) + "]";
}

HWND ToHwnd(const std::string& s) { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::stoull(s))); }

std::string HwndText(HWND w) { return Num(static_cast<long long>(reinterpret_cast<UINT_PTR>(w))); }

std::wstring Wide(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::wstring TextOf(HWND w) {
  wchar_t buf[512] = {};
  DWORD_PTR got = 0;
  SendMessageTimeoutW(w, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 500, &got);
  return buf;
}

std::string WindowInfo(HWND w) {
  wchar_t cls[256] = {};
  GetClassNameW(w, cls, 256);
  RECT r{};
  GetWindowRect(w, &r);
  // The client area on the screen: below the title bar and the menu bar, inside the borders.
  RECT c{};
  GetClientRect(w, &c);
  MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&c), 2);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  return "\"hwnd\":" + HwndText(w) + ",\"class\":" + Quote(cls) + ",\"text\":" + Quote(TextOf(w).c_str()) +
         ",\"rect\":" + Rect(r) + ",\"client\":" + Rect(c) + ",\"pid\":" + Num(pid) + ",\"visible\":" + (IsWindowVisible(w) ? "true" : "false") +
         ",\"iconic\":" + (IsIconic(w) ? "true" : "false");
}

std::string Children(HWND parent) {
  std::string out = "[";
  bool first = true;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    out += std::string(first ? "" : ",") + "{" + WindowInfo(c) + ",\"children\":" + Children(c) + "}";
    first = false;
  }
  return out + "]";
}

BOOL CALLBACK CollectTop(HWND w, LPARAM lp) {
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
  return TRUE;
}

std::string Tree() {
  std::vector<HWND> tops;
  EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&tops));
  std::string out = "{\"ok\":true,\"windows\":[";
  for (size_t i = 0; i < tops.size(); ++i) {
    out += std::string(i ? "," : "") + "{" + WindowInfo(tops[i]);
    if (IsWindowVisible(tops[i])) out += ",\"children\":" + Children(tops[i]);
    out += "}";
  }
  return out + "]}";
}

std::string Find(const std::string& cls, const std::string& title) {
  std::wstring c = Wide(cls), t = Wide(title);
  HWND w = FindWindowW(cls == "-" ? nullptr : c.c_str(), title == "-" ? nullptr : t.c_str());
  if (!w) return "{\"ok\":false}";
  return "{\"ok\":true," + WindowInfo(w) + "}";
}

std::string Wait(const std::string& cls, const std::string& title, DWORD ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    std::string r = Find(cls, title);
    if (r != "{\"ok\":false}" || GetTickCount() - start > ms) return r;
    Sleep(50);
  }
}

POINT ClientToScreenPoint(HWND w, LONG x, LONG y) {
  POINT p{x, y};
  ClientToScreen(w, &p);
  return p;
}

std::string Edit(HWND w) {
  // The whole text once (WM_GETTEXT), cut into lines with the control's own line starts.
  const int total = static_cast<int>(SendMessageW(w, WM_GETTEXTLENGTH, 0, 0));
  std::vector<wchar_t> all(static_cast<size_t>(total) + 1, L'\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutW(w, WM_GETTEXT, total + 1, reinterpret_cast<LPARAM>(all.data()), SMTO_ABORTIFHUNG, 1000, &got);
  const int lines = static_cast<int>(SendMessageW(w, EM_GETLINECOUNT, 0, 0));
  std::string out = "{\"ok\":true,\"lines\":[";
  for (int i = 0; i < lines; ++i) {
    const int start = static_cast<int>(SendMessageW(w, EM_LINEINDEX, i, 0));
    int length = static_cast<int>(SendMessageW(w, EM_LINELENGTH, start, 0));
    if (start < 0 || start > static_cast<int>(got)) continue;
    if (start + length > static_cast<int>(got)) length = static_cast<int>(got) - start;
    std::string chars = "[";
    for (int k = 0; k < length; ++k) {
      const LRESULT pos = SendMessageW(w, EM_POSFROMCHAR, start + k, 0);
      POINT p = ClientToScreenPoint(w, static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos)));
      chars += std::string(k ? "," : "") + "[" + Num(p.x) + "," + Num(p.y) + "]";
    }
    out += std::string(i ? "," : "") + "{\"index\":" + Num(i) + ",\"start\":" + Num(start) + ",\"text\":" +
           calllog::Quote(calllog::Utf8(all.data() + start, length)) + ",\"chars\":" + chars + "]}";
  }
  RECT r{};
  SendMessageW(w, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  const int height = [&] {
    HDC dc = GetDC(w);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    if (old) SelectObject(dc, old);
    ReleaseDC(w, dc);
    return static_cast<int>(tm.tmHeight);
  }();
  return out + "],\"lineHeight\":" + Num(height) + "}";
}

// A block of memory in the process that owns a window, for messages that carry pointers.
class RemoteBlock {
 public:
  RemoteBlock(HWND w, SIZE_T size) : size_(size) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION,
                           FALSE, pid);
    if (process_) address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
  ~RemoteBlock() {
    if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    if (process_) CloseHandle(process_);
  }
  bool ok() const { return address_ != nullptr; }
  UINT_PTR address() const { return reinterpret_cast<UINT_PTR>(address_); }
  bool Put(const void* data, SIZE_T n, SIZE_T at = 0) {
    return WriteProcessMemory(process_, static_cast<char*>(address_) + at, data, n, nullptr);
  }
  bool Get(void* data, SIZE_T n, SIZE_T at = 0) {
    return ReadProcessMemory(process_, static_cast<char*>(address_) + at, data, n, nullptr);
  }
  bool Target64() const {
    BOOL wow = FALSE;
    IsWow64Process(process_, &wow);
    SYSTEM_INFO si;
    GetNativeSystemInfo(&si);
    return si.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 && !wow;
  }

 private:
  HANDLE process_ = nullptr;
  void* address_ = nullptr;
  SIZE_T size_;
};

std::string Rich(HWND w) {
  const int length = static_cast<int>(SendMessageW(w, WM_GETTEXTLENGTH, 0, 0));
  std::vector<wchar_t> text(static_cast<size_t>(length) + 1, L'\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutW(w, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 1000, &got);
  RemoteBlock block(w, sizeof(POINTL));
  std::string chars = "[";
  for (int k = 0; block.ok() && k < length; ++k) {
    POINTL p{};
    block.Put(&p, sizeof p);
    SendMessageW(w, EM_POSFROMCHAR, block.address(), k);
    block.Get(&p, sizeof p);
    POINT s = ClientToScreenPoint(w, p.x, p.y);
    chars += std::string(k ? "," : "") + "[" + Num(s.x) + "," + Num(s.y) + "]";
  }
  return "{\"ok\":" + std::string(block.ok() ? "true" : "false") + ",\"text\":" +
         calllog::Quote(calllog::Utf8(text.data(), static_cast<int>(got))) + ",\"chars\":" + chars + "]}";
}

// LVITEMW as the owning process lays it out.
struct LvItem32 {
  UINT mask; int iItem; int iSubItem; UINT state; UINT stateMask; UINT32 pszText; int cchTextMax; int iImage;
  UINT32 lParam; int iIndent;
};
struct LvItem64 {
  UINT mask; int iItem; int iSubItem; UINT state; UINT stateMask; UINT64 pszText; int cchTextMax; int iImage;
  UINT64 lParam; int iIndent;
};

std::string ListView(HWND w) {
  const int count = static_cast<int>(SendMessageW(w, LVM_GETITEMCOUNT, 0, 0));
  RemoteBlock block(w, 4096);
  if (!block.ok()) return "{\"ok\":false}";
  const bool wide = block.Target64();
  std::string out = "{\"ok\":true,\"items\":[";
  for (int i = 0; i < count; ++i) {
    RECT rects[2];
    for (int kind = 0; kind < 2; ++kind) {
      RECT r{kind == 0 ? LVIR_ICON : LVIR_LABEL, 0, 0, 0};
      block.Put(&r, sizeof r);
      SendMessageW(w, LVM_GETITEMRECT, i, static_cast<LPARAM>(block.address()));
      block.Get(&r, sizeof r);
      MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&r), 2);
      rects[kind] = r;
    }
    wchar_t text[260] = {};
    const SIZE_T textAt = 1024;
    block.Put(text, sizeof text, textAt);
    if (wide) {
      LvItem64 it{LVIF_TEXT, i, 0, 0, 0, block.address() + textAt, 259, 0, 0, 0};
      block.Put(&it, sizeof it);
    } else {
      LvItem32 it{LVIF_TEXT, i, 0, 0, 0, static_cast<UINT32>(block.address() + textAt), 259, 0, 0, 0};
      block.Put(&it, sizeof it);
    }
    SendMessageW(w, LVM_GETITEMTEXTW, i, static_cast<LPARAM>(block.address()));
    block.Get(text, sizeof text - sizeof(wchar_t), textAt);
    out += std::string(i ? "," : "") + "{\"index\":" + Num(i) + ",\"text\":" + Quote(text) +
           ",\"icon\":" + Rect(rects[0]) + ",\"label\":" + Rect(rects[1]) + "}";
  }
  return out + "]}";
}

// TVITEMW as the owning process lays it out (the fields up to cchTextMax).
struct TvItem32 { UINT mask; UINT32 hItem; UINT state; UINT stateMask; UINT32 pszText; int cchTextMax; };
struct TvItem64 { UINT mask; UINT64 hItem; UINT state; UINT stateMask; UINT64 pszText; int cchTextMax; };

std::wstring TreeItemText(HWND w, RemoteBlock& block, UINT_PTR item) {
  wchar_t text[260] = {};
  const SIZE_T textAt = 1024;
  block.Put(text, sizeof text, textAt);
  if (block.Target64()) {
    TvItem64 it{TVIF_TEXT, item, 0, 0, block.address() + textAt, 259};
    block.Put(&it, sizeof it);
  } else {
    TvItem32 it{TVIF_TEXT, static_cast<UINT32>(item), 0, 0, static_cast<UINT32>(block.address() + textAt), 259};
    block.Put(&it, sizeof it);
  }
  SendMessageW(w, TVM_GETITEMW, 0, static_cast<LPARAM>(block.address()));
  block.Get(text, sizeof text - sizeof(wchar_t), textAt);
  return text;
}

// Selects the tree item reached by a path of item texts separated by backslashes, opening
// each level on the way (the first part may also match a child of the root item).
std::string TreeSelect(HWND w, const std::string& path) {
  RemoteBlock block(w, 4096);
  if (!block.ok()) return "{\"ok\":false}";
  std::vector<std::wstring> parts;
  std::wstring p = Wide(path), cur;
  for (wchar_t ch : p) {
    if (ch == L'\\') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  parts.push_back(cur);
  UINT_PTR item = static_cast<UINT_PTR>(SendMessageW(w, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  for (size_t k = 0; k < parts.size() && item; ++k) {
    UINT_PTR match = 0;
    for (UINT_PTR i = item; i && !match; i = static_cast<UINT_PTR>(SendMessageW(w, TVM_GETNEXTITEM, TVGN_NEXT, i))) {
      if (_wcsicmp(TreeItemText(w, block, i).c_str(), parts[k].c_str()) == 0) match = i;
    }
    if (!match && k == 0) {  // under the root item ("My Computer")
      SendMessageW(w, TVM_EXPAND, TVE_EXPAND, item);
      return TreeSelect(w, calllog::Utf8(TreeItemText(w, block, item).c_str()) + "\\" + path);
    }
    if (!match) return "{\"ok\":false,\"missing\":" + Quote(parts[k].c_str()) + "}";
    SendMessageW(w, TVM_EXPAND, TVE_EXPAND, match);
    if (k + 1 == parts.size()) {
      SendMessageW(w, TVM_SELECTITEM, TVGN_CARET, match);
      SendMessageW(w, TVM_ENSUREVISIBLE, 0, match);
      return "{\"ok\":true}";
    }
    item = static_cast<UINT_PTR>(SendMessageW(w, TVM_GETNEXTITEM, TVGN_CHILD, match));
  }
  return "{\"ok\":false}";
}

std::string Clipboard() {
  std::string out = "{\"ok\":";
  if (!OpenClipboard(nullptr)) return out + "false}";
  std::string unicode = "null", ansi = "null";
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    if (auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
      unicode = Quote(p);
      GlobalUnlock(h);
    }
  }
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    if (auto* p = static_cast<const char*>(GlobalLock(h))) {
      ansi = Quote(p);
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  return out + "true,\"unicode\":" + unicode + ",\"text\":" + ansi + "}";
}

// Calls SpVoice the way the program does: by class, then by member name.
std::string Speak(const std::string& text, int flags) {
  const CLSID spVoice = {0x96749377, 0x3391, 0x11D2, {0x9E, 0xE3, 0x00, 0xC0, 0x4F, 0x79, 0x73, 0x96}};
  CoInitialize(nullptr);
  IDispatch* voice = nullptr;
  HRESULT hr = CoCreateInstance(spVoice, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&voice));
  if (FAILED(hr)) return "{\"ok\":false,\"step\":\"create\",\"hr\":" + Num(static_cast<long>(hr)) + "}";
  LPOLESTR name = const_cast<LPOLESTR>(L"Speak");
  DISPID id = 0;
  hr = voice->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
  VARIANT args[2];
  VariantInit(&args[0]);
  VariantInit(&args[1]);
  V_VT(&args[0]) = VT_I4;
  V_I4(&args[0]) = flags;
  std::wstring w = Wide(text);
  V_VT(&args[1]) = VT_BSTR;
  V_BSTR(&args[1]) = SysAllocString(w.c_str());
  DISPPARAMS params{args, nullptr, 2, 0};
  VARIANT result;
  VariantInit(&result);
  const double before = calllog::NowMs();
  if (SUCCEEDED(hr)) hr = voice->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
  const double took = calllog::NowMs() - before;
  VariantClear(&args[1]);
  voice->Release();
  char buf[128];
  std::snprintf(buf, sizeof buf, "{\"ok\":%s,\"hr\":%ld,\"ms\":%.1f}", SUCCEEDED(hr) ? "true" : "false",
                static_cast<long>(hr), took);
  return buf;
}

// The machine-wide Run key (64-bit view) made unwritable the one way Wine allows: Wine
// keeps no access list on a key and checks none, so the key is replaced by a link to a key
// that does not exist under a volatile key. Every open of it then fails to find it, and every
// create of it is refused, since a volatile key takes only volatile keys (a link to a key
// whose parent is missing would do for an open too, but Wine 10's create makes the missing
// keys one by one, following the link again each time, until its stack overflows). Only an
// empty Run key is replaced; "rununblock" puts an empty key back.
const wchar_t kRunParent[] = L"Software\\Microsoft\\Windows\\CurrentVersion";
const wchar_t kVolatileParent[] = L"Software\\OrvellaTestVolatile";

std::string RunBlock() {
  HKEY parent = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunParent, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &parent) != ERROR_SUCCESS)
    return "{\"ok\":false,\"error\":\"no CurrentVersion key\"}";
  HKEY run = nullptr;
  DWORD values = 0, subkeys = 0;
  if (RegOpenKeyExW(parent, L"Run", 0, KEY_READ, &run) == ERROR_SUCCESS) {
    RegQueryInfoKeyW(run, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(run);
    if (values || subkeys) {
      RegCloseKey(parent);
      return "{\"ok\":false,\"error\":\"the Run key is not empty\"}";
    }
    RegDeleteKeyW(parent, L"Run");
  }
  HKEY holder = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kVolatileParent, 0, nullptr, REG_OPTION_VOLATILE,
                      KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &holder, nullptr) == ERROR_SUCCESS) {
    RegCloseKey(holder);
  }
  HKEY link = nullptr;
  LONG r = RegCreateKeyExW(parent, L"Run", 0, nullptr, REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                           KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &link, nullptr);
  if (r == ERROR_SUCCESS) {
    const wchar_t target[] = L"\\Registry\\Machine\\Software\\OrvellaTestVolatile\\Run";
    r = RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(target),
                       static_cast<DWORD>(sizeof target - sizeof(wchar_t)));
    RegCloseKey(link);
  }
  RegCloseKey(parent);
  HKEY test = nullptr;
  const LONG check = RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                                     nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &test, nullptr);
  if (check == ERROR_SUCCESS) RegCloseKey(test);
  return std::string("{\"ok\":") + (r == ERROR_SUCCESS && check != ERROR_SUCCESS ? "true" : "false") +
         ",\"result\":" + Num(r) + ",\"create\":" + Num(check) + "}";
}

std::string RunUnblock() {
  HKEY link = nullptr;
  LONG r = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                         REG_OPTION_OPEN_LINK, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &link);
  if (r == ERROR_SUCCESS) {
    using NtDeleteKeyFn = LONG(NTAPI*)(HANDLE);
    auto deleteKey = reinterpret_cast<NtDeleteKeyFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey")));
    r = deleteKey ? deleteKey(link) : -1;
    RegCloseKey(link);
  }
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kVolatileParent, KEY_WOW64_64KEY, 0);
  HKEY run = nullptr;
  const LONG made = RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                                    nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &run, nullptr);
  if (made == ERROR_SUCCESS) RegCloseKey(run);
  return std::string("{\"ok\":") + (made == ERROR_SUCCESS ? "true" : "false") + ",\"result\":" + Num(r) + "}";
}

std::string Run(const std::vector<std::string>& a) {
  try {
    const std::string& c = a.empty() ? std::string() : a[0];
    if (c == "tree") return Tree();
    if (c == "find" && a.size() == 3) return Find(a[1], a[2]);
    if (c == "wait" && a.size() == 4) return Wait(a[1], a[2], static_cast<DWORD>(std::stoul(a[3])));
    if (c == "edit" && a.size() == 2) return Edit(ToHwnd(a[1]));
    if (c == "rich" && a.size() == 2) return Rich(ToHwnd(a[1]));
    if (c == "listview" && a.size() == 2) return ListView(ToHwnd(a[1]));
    if (c == "treeselect" && a.size() == 3) return TreeSelect(ToHwnd(a[1]), a[2]);
    if (c == "move" && a.size() == 6) {
      BOOL ok = SetWindowPos(ToHwnd(a[1]), nullptr, std::stoi(a[2]), std::stoi(a[3]), std::stoi(a[4]),
                             std::stoi(a[5]), SWP_NOZORDER | SWP_NOACTIVATE);
      return std::string("{\"ok\":") + (ok ? "true" : "false") + "}";
    }
    if (c == "cursor" && a.size() == 3) {  // the pointer moved by a program, as a screen reader routes it
      BOOL ok = SetCursorPos(std::stoi(a[1]), std::stoi(a[2]));
      return std::string("{\"ok\":") + (ok ? "true" : "false") + "}";
    }
    if (c == "front" && a.size() == 2) {
      HWND w = ToHwnd(a[1]);
      ShowWindow(w, SW_RESTORE);
      BringWindowToTop(w);
      BOOL ok = SetForegroundWindow(w);
      // Wine's X11 driver keeps each top-level window's X window in this property: the
      // journeys give it the X input focus, which no window manager gives here.
      const auto xid = reinterpret_cast<std::uintptr_t>(GetPropW(w, L"__wine_x11_whole_window"));
      return std::string("{\"ok\":") + (ok ? "true" : "false") + ",\"xid\":" + Num(static_cast<long long>(xid)) + "}";
    }
    if (c == "close" && a.size() == 2) {
      BOOL ok = PostMessageW(ToHwnd(a[1]), WM_CLOSE, 0, 0);
      return std::string("{\"ok\":") + (ok ? "true" : "false") + "}";
    }
    if (c == "send" && a.size() == 5) {
      DWORD_PTR result = 0;
      LRESULT ok = SendMessageTimeoutW(ToHwnd(a[1]), static_cast<UINT>(std::stoul(a[2], nullptr, 0)),
                                       static_cast<WPARAM>(std::stoll(a[3], nullptr, 0)),
                                       static_cast<LPARAM>(std::stoll(a[4], nullptr, 0)), SMTO_ABORTIFHUNG, 1000, &result);
      return std::string("{\"ok\":") + (ok ? "true" : "false") + ",\"result\":" + Num(static_cast<long long>(result)) + "}";
    }
    if (c == "getline" && a.size() == 4) {  // EM_GETLINE with a buffer of our own, `room` characters
      const int room = std::stoi(a[3]);
      std::vector<wchar_t> buf(static_cast<size_t>(room) + 1, L'\0');
      *reinterpret_cast<WORD*>(buf.data()) = static_cast<WORD>(room);
      DWORD_PTR got = 0;
      SendMessageTimeoutW(ToHwnd(a[1]), EM_GETLINE, std::stoi(a[2]), reinterpret_cast<LPARAM>(buf.data()),
                          SMTO_ABORTIFHUNG, 1000, &got);
      return "{\"ok\":true,\"result\":" + Num(static_cast<long long>(got)) + ",\"text\":" +
             Quote(calllog::Utf8(buf.data(), static_cast<int>(got < static_cast<DWORD_PTR>(room) ? got : room))) + "}";
    }
    if (c == "at" && a.size() == 3) {
      HWND w = WindowFromPoint(POINT{std::stoi(a[1]), std::stoi(a[2])});
      if (w) w = GetAncestor(w, GA_ROOT);
      return w ? "{\"ok\":true," + WindowInfo(w) + "}" : "{\"ok\":false}";
    }
    if (c == "foreground") {
      HWND w = GetForegroundWindow();
      return w ? "{\"ok\":true," + WindowInfo(w) + "}" : "{\"ok\":false}";
    }
    if (c == "clipboard") return Clipboard();
    if (c == "runblock") return RunBlock();
    if (c == "rununblock") return RunUnblock();
    if (c == "speak" && a.size() == 3) return Speak(a[1], std::stoi(a[2]));
  } catch (...) {
  }
  return "{\"ok\":false,\"error\":\"bad command\"}";
}

// Splits a command line: words separated by blanks, "double quotes" around a word with blanks.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false, any = false;
  for (char ch : line) {
    if (ch == '"') {
      quoted = !quoted;
      any = true;
    } else if ((ch == ' ' || ch == '\t' || ch == '\r') && !quoted) {
      if (any) out.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += ch;
      any = true;
    }
  }
  if (any) out.push_back(cur);
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  SetProcessDPIAware();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(calllog::Utf8(argv[i]));
  if (!args.empty() && args[0] == "serve") {
    std::string line;
    while (std::getline(std::cin, line)) {
      std::cout << Run(Words(line)) << std::endl;
    }
    return 0;
  }
  std::cout << Run(args) << std::endl;
  return 0;
}
