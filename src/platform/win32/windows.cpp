// Windows, input, menus and memory blocks for other processes' windows (user32, kernel32).
#include "platform/win32/internal.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <stdexcept>

#include "platform/win32/pure/messages.h"
#include "text/text.h"

namespace orv::win32 {

// --- text at the boundary ------------------------------------------------------------------

std::wstring Wide(std::string_view utf8) {
  const std::u16string w = WideArgument(utf8);
  return std::wstring(w.begin(), w.end());
}

std::string Utf8(const wchar_t* text, std::size_t length) {
  if (!text) return "";
  return text::FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

std::string Utf8(const std::wstring& text) { return Utf8(text.data(), text.size()); }

std::string ToSystemCodePage(std::string_view utf8) {
  const std::u16string w = text::ToUtf16(utf8);
  if (w.empty()) return "";
  const auto* src = reinterpret_cast<const wchar_t*>(w.data());
  const int n = WideCharToMultiByte(CP_ACP, 0, src, static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return "";
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, src, static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string FromSystemCodePage(std::string_view bytes) {
  if (bytes.empty()) return "";
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) return "";
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), w.data(), n);
  return Utf8(w);
}

// --- windows and input ---------------------------------------------------------------------

namespace {
// A wide buffer of `chars` characters for a function that fills it; at least one.
std::vector<wchar_t> Buffer(int chars) { return std::vector<wchar_t>(static_cast<std::size_t>(std::max(chars, 1)), L'\0'); }

// The buffer, or nothing when the process cannot make one that large (a size another
// program chose must not end this one).
std::optional<std::vector<wchar_t>> BufferIfPossible(int chars) {
  try {
    return Buffer(chars);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string FromBuffer(const std::vector<wchar_t>& buffer) {
  return TextFromWideBuffer(reinterpret_cast<const char16_t*>(buffer.data()), buffer.size());
}
}  // namespace

std::optional<Point> W32Input::PointerPosition() {
  POINT p{};
  if (!::GetCursorPos(&p)) return std::nullopt;
  return Point{p.x, p.y};
}

// The asynchronous state: the top bit is set while the key is down, the lowest when it was
// pressed since the previous query of the same key.
std::optional<KeyState> W32Input::QueryKey(Key key) {
  const int vk = key == Key::Control ? VK_CONTROL : key == Key::Shift ? VK_SHIFT : VK_LBUTTON;
  const auto bits = static_cast<std::uint16_t>(::GetAsyncKeyState(vk));
  return KeyState{(bits & 0x8000) != 0, (bits & 1) != 0};
}

Hwnd W32Windows::WindowFromPoint(Point screen) { return FromHwnd(::WindowFromPoint(POINT{screen.x, screen.y})); }

std::optional<std::string> W32Windows::GetClassName(Hwnd window, int bufferChars) {
  if (bufferChars <= 0) return std::nullopt;
  auto buffer = Buffer(bufferChars);
  if (GetClassNameW(ToHwnd(window), buffer.data(), bufferChars) == 0) return std::nullopt;
  return FromBuffer(buffer);
}

Hwnd W32Windows::GetParent(Hwnd window) { return FromHwnd(::GetParent(ToHwnd(window))); }

Hwnd W32Windows::GetFirstChild(Hwnd window) { return FromHwnd(::GetWindow(ToHwnd(window), GW_CHILD)); }

Hwnd W32Windows::FindWindow(const std::string& className, const std::string& title) {
  const std::wstring c = Wide(className), t = Wide(title);
  return FromHwnd(FindWindowW(c.c_str(), t.c_str()));
}

Hwnd W32Windows::FindWindowEx(Hwnd parent, Hwnd after, const std::string& className) {
  const std::wstring c = Wide(className);
  return FromHwnd(FindWindowExW(ToHwnd(parent), ToHwnd(after), c.c_str(), nullptr));
}

std::optional<std::string> W32Windows::GetWindowText(Hwnd window, int bufferChars) {
  if (bufferChars <= 0) return std::nullopt;
  auto buffer = BufferIfPossible(bufferChars);
  if (!buffer) return std::nullopt;
  SetLastError(ERROR_SUCCESS);
  const int n = GetWindowTextW(ToHwnd(window), buffer->data(), bufferChars);
  if (n == 0 && GetLastError() != ERROR_SUCCESS) return std::nullopt;
  return FromBuffer(*buffer);
}

namespace {
// The dots per inch a window counts in (96 for a program not aware of scaling, the
// system's for one aware of the system's only), and those of the monitor it is on; 0
// where the system cannot tell (before Windows 10 1607 and 8.1: no scaling per window).
std::uint32_t WindowDpi(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = SystemFunction<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
  return getDpiForWindow ? getDpiForWindow(window) : 0;
}

std::uint32_t MonitorDpi(HWND window) {
  using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto getDpiForMonitor = SystemFunction<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor");
  if (!getDpiForMonitor) return 0;
  UINT x = 0, y = 0;
  const HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
  return SUCCEEDED(getDpiForMonitor(monitor, 0 /* effective */, &x, &y)) ? x : 0;
}
}  // namespace

std::optional<Point> W32Windows::ScreenToWindowClient(Hwnd window, Point screen) {
  const HWND h = ToHwnd(window);
  POINT p{screen.x, screen.y};
  // In the display's pixels, as this program, aware of each monitor's scaling, counts.
  if (!::ScreenToClient(h, &p)) return std::nullopt;
  // The window's program may count larger pixels, which the system stretches.
  const std::uint32_t windowDpi = WindowDpi(h);
  const std::uint32_t monitorDpi = MonitorDpi(h);
  return Point{ToWindowPixels(p.x, windowDpi, monitorDpi), ToWindowPixels(p.y, windowDpi, monitorDpi)};
}

Pid W32Windows::GetWindowProcessId(Hwnd window) {
  DWORD pid = 0;
  if (GetWindowThreadProcessId(ToHwnd(window), &pid) == 0) return 0;
  return pid;
}

std::optional<std::uint32_t> W32Windows::GetWindowStyle(Hwnd window) {
  // A style of 0 is a real answer; only a failed call sets the last error.
  SetLastError(ERROR_SUCCESS);
  const LONG_PTR style = GetWindowLongPtrW(ToHwnd(window), GWL_STYLE);
  if (style == 0 && GetLastError() != ERROR_SUCCESS) return std::nullopt;
  return static_cast<std::uint32_t>(style);
}

std::optional<bool> W32Windows::IsProcess64Bit(Pid process) {
  static const bool systemIs64 = [] {
    if (kPointerBits == 64) return true;
    BOOL wow = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow) && wow;
  }();
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
  if (!h) h = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, process);
  if (!h) return std::nullopt;
  BOOL wow = FALSE;
  const BOOL ok = IsWow64Process(h, &wow);
  CloseHandle(h);
  if (!ok) return std::nullopt;
  return ProcessIs64Bit(systemIs64, wow != FALSE);
}

MessageAnswer W32Windows::Send(HWND window, UINT message, std::uint64_t wParam, std::int64_t lParam) {
  const auto args = PackMessageArgs(wParam, lParam, kPointerBits);
  if (!args) return std::nullopt;
  DWORD_PTR result = 0;
  // A window whose program hangs gives up at once; a slow one at the time limit. Either
  // way the audio mouse goes on with its tones and speech.
  SetLastError(ERROR_SUCCESS);
  const LRESULT sent = SendMessageTimeoutW(window, message, static_cast<WPARAM>(args->wParam),
                                           static_cast<LPARAM>(args->lParam),
                                           SMTO_NORMAL | SMTO_ABORTIFHUNG | SMTO_ERRORONEXIT, kMessageTimeoutMs,
                                           &result);
  if (sent == 0) {
    // A window that is gone, or that the system does not let this program reach, never
    // got the message. Any other failure may have left it in the window's queue, to be
    // worked on later.
    const DWORD error = GetLastError();
    if (error == ERROR_INVALID_WINDOW_HANDLE || error == ERROR_ACCESS_DENIED || !IsWindow(window)) {
      return std::nullopt;
    }
    return MessageAnswer::NotInTime();
  }
  return MessageAnswer(WidenResult(static_cast<std::int64_t>(static_cast<LRESULT>(result)), kPointerBits));
}

std::uint32_t W32Windows::GetWindowThreadId(Hwnd window) {
  return GetWindowThreadProcessId(ToHwnd(window), nullptr);
}

MessageAnswer W32Windows::SendMessage(Hwnd window, std::uint32_t message, std::uint64_t wParam,
                                      std::int64_t lParam) {
  const HWND h = ToHwnd(window);
  if (const auto* own = blocks_.FindOwnBuffer(static_cast<Address>(lParam))) {
    // The system copies what the window writes into this buffer; keep it inside.
    OwnBufferFacts facts;
    facts.bufferBytes = own->size;
    if (own->size >= 2) facts.firstWord = static_cast<std::uint16_t>(own->data[0] | (own->data[1] << 8));
    if (const auto query = LengthQueryFor(message)) {
      const MessageAnswer length = Send(h, *query, wParam, 0);
      if (length.TimedOut()) return length;
      facts.entryLength = length;
    }
    const OwnBufferPlan plan = PlanOwnBufferMessage(message, wParam, facts);
    if (!plan.send) return std::nullopt;
    wParam = plan.wParam;
  }
  return Send(h, message, wParam, lParam);
}

namespace {
// Probes whose answers have come back. The answer is delivered on this program's one
// user-interface thread, while it takes messages, so no lock is needed.
std::set<std::uint64_t>& AnsweredProbes() {
  static std::set<std::uint64_t> answered;
  return answered;
}
constexpr std::size_t kMaxAnsweredProbes = 1024;

void CALLBACK ProbeAnswer(HWND, UINT, ULONG_PTR ticket, LRESULT) {
  auto& answered = AnsweredProbes();
  answered.insert(static_cast<std::uint64_t>(ticket));
  // Answers no one asks about (a probe given up on) are dropped, oldest first.
  while (answered.size() > kMaxAnsweredProbes) answered.erase(answered.begin());
}
}  // namespace

std::uint64_t W32Windows::SendProbe(Hwnd window) {
  const std::uint64_t ticket = nextProbe_++;
  if (!SendMessageCallbackW(ToHwnd(window), WM_NULL, 0, 0, ProbeAnswer, static_cast<ULONG_PTR>(ticket))) return 0;
  return ticket;
}

bool W32Windows::ProbeAnswered(std::uint64_t ticket) { return AnsweredProbes().erase(ticket) != 0; }

// --- menus -------------------------------------------------------------------------------------

namespace {
HMENU ToMenu(MenuHandle m) { return reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(m)); }
MenuHandle FromMenu(HMENU m) { return static_cast<MenuHandle>(reinterpret_cast<std::uintptr_t>(m)); }
}  // namespace

MenuHandle W32Windows::GetMenu(Hwnd window) { return FromMenu(::GetMenu(ToHwnd(window))); }

MenuHandle W32Windows::GetSubMenu(MenuHandle menu, int position) { return FromMenu(::GetSubMenu(ToMenu(menu), position)); }

bool W32Windows::IsMenu(MenuHandle menu) { return ::IsMenu(ToMenu(menu)) != FALSE; }

std::int32_t W32Windows::MenuItemFromPoint(Hwnd window, MenuHandle menu, Point screen) {
  return ::MenuItemFromPoint(ToHwnd(window), ToMenu(menu), POINT{screen.x, screen.y});
}

std::optional<std::string> W32Windows::GetMenuString(MenuHandle menu, std::uint32_t item, int maxChars,
                                                     std::uint32_t flags) {
  if (maxChars < 0) return std::nullopt;
  auto buffer = Buffer(maxChars + 1);
  const int n = GetMenuStringW(ToMenu(menu), item, buffer.data(), maxChars + 1, flags);
  if (n == 0 && GetMenuState(ToMenu(menu), item, flags) == static_cast<UINT>(-1)) return std::nullopt;
  return FromBuffer(buffer);
}

// --- memory blocks -------------------------------------------------------------------------

W32Blocks::W32Blocks() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  if (info.dwPageSize) pageSize_ = info.dwPageSize;
}

W32Blocks::~W32Blocks() {
  // A block still lent at the end belongs to a program that has not answered a message
  // that points into it: it stays with that program (and goes when the program ends),
  // since releasing it could pull memory from under a write still to come.
  for (auto& [key, b] : remote_) CloseHandle(b.process);
  for (auto& [address, b] : own_) VirtualFree(b.allocation, 0, MEM_RELEASE);
}

namespace {

// A block in another process at an address this process can name. A 64-bit program may place
// what another process allocates in it above 4 GB (Wine 10 does), where a 32-bit program's
// pointer cannot reach: the 32-bit program asks the system for an address below 2 GB (the
// allocation's "zero bits"), and takes the plain call only where that is refused.
void* AllocateIn(HANDLE process, std::uint32_t size) {
  if (kPointerBits == 32) {
    using AllocateFn = LONG(NTAPI*)(HANDLE, void**, ULONG_PTR, SIZE_T*, ULONG, ULONG);
    static const auto allocate = reinterpret_cast<AllocateFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtAllocateVirtualMemory")));
    if (allocate) {
      void* base = nullptr;
      SIZE_T length = size;
      if (allocate(process, &base, 1, &length, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE) >= 0 && base) return base;
    }
  }
  return VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

}  // namespace

Address W32Blocks::AllocateBlock(std::uint32_t size, Pid process, BlockKind kind) {
  if (size == 0 || process == 0) return 0;  // no window, no process to serve
  if (kind == BlockKind::TargetProcess) {
    HANDLE h = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process);
    if (!h) return 0;
    void* block = AllocateIn(h, size);
    if (!block) {
      CloseHandle(h);
      return 0;
    }
    const auto address = static_cast<Address>(reinterpret_cast<std::uintptr_t>(block));
    remote_[{address, process}] = RemoteBlock{h, size};
    return address;
  }
  // A buffer of the program's own that ends where a page without access begins: a window
  // that writes more than it was given stops there instead of overwriting the program's
  // memory.
  const std::size_t pages = (static_cast<std::size_t>(size) + pageSize_ - 1) / pageSize_ * pageSize_;
  auto* base = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, pages + pageSize_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (!base) return 0;
  DWORD old = 0;
  if (!VirtualProtect(base + pages, pageSize_, PAGE_NOACCESS, &old)) {
    VirtualFree(base, 0, MEM_RELEASE);
    return 0;
  }
  // Wide characters need an even address; an odd size leaves one spare byte.
  auto start = reinterpret_cast<std::uintptr_t>(base + pages - size) & ~static_cast<std::uintptr_t>(1);
  auto* data = reinterpret_cast<std::uint8_t*>(start);
  const auto address = static_cast<Address>(start);
  own_[address] = OwnBuffer{base, data, size, process};
  return address;
}

const W32Blocks::OwnBuffer* W32Blocks::FindOwnBuffer(Address address) const {
  if (address == 0) return nullptr;
  auto it = own_.find(address);
  return it == own_.end() ? nullptr : &it->second;
}

bool W32Blocks::CopyToBlock(Address block, std::span<const std::uint8_t> bytes, Pid process) {
  if (auto it = own_.find(block); it != own_.end()) {
    if (it->second.process != process || bytes.size() > it->second.size) return false;
    std::memcpy(it->second.data, bytes.data(), bytes.size());
    return true;
  }
  auto it = remote_.find({block, process});
  if (it == remote_.end() || bytes.size() > it->second.size) return false;
  SIZE_T written = 0;
  return WriteProcessMemory(it->second.process, reinterpret_cast<void*>(static_cast<std::uintptr_t>(block)),
                            bytes.data(), bytes.size(), &written) &&
         written == bytes.size();
}

bool W32Blocks::CopyFromBlock(Address block, std::span<std::uint8_t> bytes, Pid process) {
  if (auto it = own_.find(block); it != own_.end()) {
    if (it->second.process != process || bytes.size() > it->second.size) return false;
    std::memcpy(bytes.data(), it->second.data, bytes.size());
    return true;
  }
  auto it = remote_.find({block, process});
  if (it == remote_.end() || bytes.size() > it->second.size) return false;
  SIZE_T read = 0;
  return ReadProcessMemory(it->second.process, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(block)),
                           bytes.data(), bytes.size(), &read) &&
         read == bytes.size();
}

bool W32Blocks::FreeBlock(Address block, Pid process) {
  if (auto it = own_.find(block); it != own_.end()) {
    if (it->second.process != process) return false;
    VirtualFree(it->second.allocation, 0, MEM_RELEASE);
    own_.erase(it);
    return true;
  }
  auto it = remote_.find({block, process});
  if (it == remote_.end()) return false;
  const bool ok = VirtualFreeEx(it->second.process, reinterpret_cast<void*>(static_cast<std::uintptr_t>(block)), 0,
                                MEM_RELEASE) != FALSE;
  CloseHandle(it->second.process);
  remote_.erase(it);
  return ok;
}

}  // namespace orv::win32
