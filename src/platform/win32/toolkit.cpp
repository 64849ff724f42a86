// The control panel window, Timer1 (which sleeps at rest until the hooks hear of input),
// the message pump, the message and input boxes, the screen, the clock and the low-level
// mouse and keyboard hooks.
#include "platform/win32/internal.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/win32/pure/click_pairing.h"
#include "platform/windows/button_messages.h"
#include "platform/win32/pure/dialog_template.h"
#include "platform/win32/pure/input_wake.h"
#include "platform/common/logo.h"

namespace orv::win32 {

namespace {

constexpr wchar_t kPanelClass[] = L"OrvellaControlPanel";
constexpr UINT_PTR kTimer1 = 1;
// While Timer1 sleeps, a tick now and then all the same: a hook that the system took away
// (it does so, silently, with a hook that answers too slowly) would otherwise leave the
// program deaf.
constexpr UINT_PTR kSleepCheck = 2;
constexpr UINT kSleepCheckMs = 2000;
constexpr UINT kHookMessage = WM_APP + 1;  // wParam: the mouse button message
constexpr UINT kWakeMessage = WM_APP + 2;  // to the panel: input came while Timer1 slept
constexpr UINT kInputApplied = WM_APP + 3;  // hook thread to itself, once its hook has returned

// Dots per inch of the primary display.
UINT PrimaryDpi() {
  using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto getDpiForMonitor = SystemFunction<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor");
  if (getDpiForMonitor) {
    UINT x = 0, y = 0;
    const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (SUCCEEDED(getDpiForMonitor(primary, 0 /* effective */, &x, &y)) && x > 0) return x;
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

HFONT MakeFont(const std::string& face, int points, UINT dpi) {
  return CreateFontW(-MulDiv(points, static_cast<int>(dpi), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, Wide(face).c_str());
}

// --- the hooks -------------------------------------------------------------------------------
// The low-level hooks run on a thread of their own that does nothing but answer them, so
// that the system's mouse and keyboard never wait for the user-interface thread while that
// thread speaks, waits for a window or shows a box (the system drops a hook that answers
// too slowly). Each button message is posted to the panel and reaches the program there, on
// the user-interface thread.
//
// The same hooks wake Timer1 when it sleeps: any move or button, Ctrl or Shift, and any
// other key, which also keeps it awake for a second (see input_wake.h). A hook
// hears of an input before the system applies it, so the wake-up goes to the panel only
// once the hook has returned (the hook thread posts itself a note and passes it on from its
// message loop); by then the pointer position and the key states show the input.
HWND g_hookTarget = nullptr;
ClickPairer g_pairer;     // used on the hook thread only
KeyWatch g_keys;           // used on the hook thread only
HANDLE g_hookReady = nullptr;
std::atomic<bool> g_hooksWatching{false};  // both hooks are in place
std::atomic<bool> g_timerAsleep{false};    // the next input wakes Timer1
std::atomic<std::uint32_t> g_inputs{0};    // inputs heard so far
std::atomic<std::uint32_t> g_lastInputMs{0};
std::atomic<std::uint32_t> g_lastTypedMs{0};
// A pointer that another program puts somewhere (SetCursorPos) reaches no low-level hook,
// and under Wine neither does a move over a window whose thread hangs (the thread takes no
// X events). Windows announces every cursor move to accessibility clients; once one such
// announcement has come, it wakes the timer. Where none comes (Wine), a thread of its own
// looks where the pointer is every kQuickLookMs while the timer sleeps.
std::atomic<bool> g_cursorAnnounced{false};
std::atomic<std::uint64_t> g_sleepPointer{0};  // where the pointer was when the timer went to sleep
HANDLE g_lookStart = nullptr;                  // set when a sleep begins that needs looks
std::atomic<bool> g_lookEnd{false};

std::uint64_t PackPoint(POINT p) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.x)) << 32) | static_cast<std::uint32_t>(p.y);
}

void HeardInput(bool typed = false) {
  const DWORD now = GetTickCount();
  g_lastInputMs.store(now);
  if (typed) g_lastTypedMs.store(now ? now : 1);
  g_inputs.fetch_add(1);
  if (g_timerAsleep.exchange(false)) PostThreadMessageW(GetCurrentThreadId(), kInputApplied, 0, 0);
}

LRESULT CALLBACK LowLevelMouse(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    if (ClickPairer::IsButtonMessage(static_cast<std::uint32_t>(wParam))) {
      const auto* info = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
      DoubleClickLimits limits;
      limits.timeMs = GetDoubleClickTime();
      limits.width = GetSystemMetrics(SM_CXDOUBLECLK);
      limits.height = GetSystemMetrics(SM_CYDOUBLECLK);
      const std::uint32_t message =
          g_pairer.Report(static_cast<std::uint32_t>(wParam), info->pt.x, info->pt.y, info->time, limits);
      PostMessageW(g_hookTarget, kHookMessage, message, 0);
    }
    if (MouseMessageWakes(static_cast<std::uint32_t>(wParam))) HeardInput();
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK LowLevelKeyboard(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const auto* info = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    const bool down = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
    const KeyWake wake = g_keys.Report(info->vkCode, down);
    if (wake != KeyWake::None) HeardInput(wake == KeyWake::Typed);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The system's announcement of a cursor move, out of context: it comes to the hook thread's
// message loop once the move has been made.
void CALLBACK CursorMoved(HWINEVENTHOOK, DWORD, HWND, LONG object, LONG, DWORD, DWORD) {
  if (object != OBJID_CURSOR) return;
  g_cursorAnnounced.store(true);
  HeardInput();
}

// The look while Timer1 sleeps where no cursor move is announced. Sleep costs the process
// nothing between two looks; a look is one question for the pointer.
DWORD WINAPI LookThread(LPVOID) {
  while (WaitForSingleObject(g_lookStart, INFINITE) == WAIT_OBJECT_0 && !g_lookEnd.load()) {
    while (g_timerAsleep.load() && !g_cursorAnnounced.load() && !g_lookEnd.load()) {
      Sleep(kQuickLookMs);
      POINT now{};
      if (!g_timerAsleep.load() || !GetCursorPos(&now) || PackPoint(now) == g_sleepPointer.load()) continue;
      // The move has been made: the wake-up goes to the panel at once.
      g_lastInputMs.store(GetTickCount());
      g_inputs.fetch_add(1);
      if (g_timerAsleep.exchange(false)) PostMessageW(g_hookTarget, kWakeMessage, 0, 0);
    }
  }
  return 0;
}

DWORD WINAPI HookThread(LPVOID) {
  MSG msg;
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // the thread's queue exists from here
  HHOOK mouse = SetWindowsHookExW(WH_MOUSE_LL, LowLevelMouse, GetModuleHandleW(nullptr), 0);
  HHOOK keyboard = SetWindowsHookExW(WH_KEYBOARD_LL, LowLevelKeyboard, GetModuleHandleW(nullptr), 0);
  HWINEVENTHOOK cursor = SetWinEventHook(EVENT_OBJECT_LOCATIONCHANGE, EVENT_OBJECT_LOCATIONCHANGE, nullptr,
                                         CursorMoved, 0, 0, WINEVENT_OUTOFCONTEXT);
  g_hooksWatching.store(mouse && keyboard);
  SetEvent(g_hookReady);
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.hwnd == nullptr && msg.message == kInputApplied) {
      PostMessageW(g_hookTarget, kWakeMessage, 0, 0);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  g_hooksWatching.store(false);
  if (cursor) UnhookWinEvent(cursor);
  if (keyboard) UnhookWindowsHookEx(keyboard);
  if (mouse) UnhookWindowsHookEx(mouse);
  return 0;
}

// --- the input box -----------------------------------------------------------------------------
constexpr WORD kPromptId = 100;
constexpr WORD kAnswerId = 101;

struct InputBoxState {
  std::string defaultText;
  std::string answer;
  HWND disabledPanel = nullptr;  // enabled again before the box goes, so that it gets the focus back
};

void EndInputBox(HWND dialog, InputBoxState* state, INT_PTR result) {
  if (state && state->disabledPanel) {
    EnableWindow(state->disabledPanel, TRUE);
    state->disabledPanel = nullptr;
  }
  EndDialog(dialog, result);
}

INT_PTR CALLBACK InputBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* state = reinterpret_cast<InputBoxState*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      SetDlgItemTextW(dialog, kAnswerId, Wide(state->defaultText).c_str());
      HWND answer = GetDlgItem(dialog, kAnswerId);
      SendMessageW(answer, EM_SETSEL, 0, -1);
      SetForegroundWindow(dialog);
      SetFocus(answer);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
      auto* state = reinterpret_cast<InputBoxState*>(GetWindowLongPtrW(dialog, DWLP_USER));
      if (LOWORD(wParam) == IDOK) {
        HWND answer = GetDlgItem(dialog, kAnswerId);
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(answer)) + 1, L'\0');
        const int n = GetWindowTextW(answer, text.data(), static_cast<int>(text.size()));
        text.resize(static_cast<std::size_t>(std::max(n, 0)));
        if (state) state->answer = Utf8(text);
        EndInputBox(dialog, state, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {  // Cancel, Escape and the close box
        EndInputBox(dialog, state, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

std::vector<DWORD> InputBoxTemplate(const std::string& prompt, const std::string& title) {
  DialogSpec dialog;
  dialog.style = DS_MODALFRAME | DS_SETFONT | DS_CENTER | DS_SETFOREGROUND | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  dialog.cx = 252;
  dialog.cy = 92;
  dialog.title = title;
  dialog.font = "MS Shell Dlg";
  dialog.pointSize = 8;
  const DWORD child = WS_CHILD | WS_VISIBLE;
  dialog.items = {
      {child | SS_LEFT | SS_NOPREFIX, 0, 7, 7, 186, 58, kPromptId, 0x0082, prompt},
      {child | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 7, 70, 238, 13, kAnswerId, 0x0081, ""},
      {child | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 198, 7, 47, 14, IDOK, 0x0080, "OK"},
      {child | WS_TABSTOP | BS_PUSHBUTTON, 0, 198, 25, 47, 14, IDCANCEL, 0x0080, "Cancel"},
  };
  const std::vector<std::uint8_t> bytes = BuildDialogTemplate(dialog);
  std::vector<DWORD> aligned((bytes.size() + 3) / 4, 0);
  std::memcpy(aligned.data(), bytes.data(), bytes.size());
  return aligned;
}

}  // namespace

W32Toolkit::W32Toolkit(HINSTANCE instance) : instance_(instance) {}

W32Toolkit::~W32Toolkit() {
  if (hookThread_) {
    PostThreadMessageW(hookThreadId_, WM_QUIT, 0, 0);
    WaitForSingleObject(hookThread_, 1000);
    CloseHandle(hookThread_);
  }
  if (lookThread_) {
    g_lookEnd.store(true);
    SetEvent(g_lookStart);
    WaitForSingleObject(lookThread_, 1000);
    CloseHandle(lookThread_);
  }
  if (g_lookStart) CloseHandle(g_lookStart);
  if (g_hookReady) CloseHandle(g_hookReady);
  if (panel_) DestroyWindow(panel_);
  if (accelerators_) DestroyAcceleratorTable(accelerators_);
  if (buttonFont_) DeleteObject(buttonFont_);
  if (labelFont_) DeleteObject(labelFont_);
}

// --- the panel ---------------------------------------------------------------------------

UINT W32Toolkit::PanelDpi() const {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow = SystemFunction<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
  if (getDpiForWindow && panel_) {
    if (const UINT dpi = getDpiForWindow(panel_)) return dpi;
  }
  return PrimaryDpi();
}

bool W32Toolkit::MakePanel(const PanelDescription& panel) {
  if (panel_) return false;  // one panel
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = PanelProc;
  wc.hInstance = instance_;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  wc.lpszClassName = kPanelClass;
  if (!RegisterClassExW(&wc)) return false;

  logo_ = LogoBmp();
  description_ = panel;
  plan_ = PlanPanel(description_, TwipsPerPixelForDpi(96));

  // Menus with their access letters, shortcuts and check marks.
  menu_ = CreateMenu();
  for (const auto& menu : plan_.menus) {
    HMENU popup = CreatePopupMenu();
    for (const auto& item : menu.items) {
      AppendMenuW(popup, MF_STRING | (item.checked ? MF_CHECKED : MF_UNCHECKED), static_cast<UINT_PTR>(item.id),
                  Wide(item.text).c_str());
      menuIds_[item.control] = item.id;
    }
    AppendMenuW(menu_, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), Wide(menu.caption).c_str());
  }
  std::vector<ACCEL> keys;
  for (const auto& a : plan_.accelerators) {
    BYTE flags = FVIRTKEY;
    if (a.key.ctrl) flags |= FCONTROL;
    if (a.key.shift) flags |= FSHIFT;
    if (a.key.alt) flags |= FALT;
    keys.push_back(ACCEL{flags, a.key.virtualKey, static_cast<WORD>(a.id)});
  }
  if (!keys.empty()) accelerators_ = CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));

  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  panel_ = CreateWindowExW(WS_EX_CONTROLPARENT, kPanelClass, Wide(plan_.caption).c_str(), style, CW_USEDEFAULT,
                           CW_USEDEFAULT, plan_.clientWidth, plan_.clientHeight, nullptr, menu_, instance_, this);
  if (!panel_) return false;
  g_hookTarget = panel_;

  // The buttons in tab order (creation order is tab order), then the label.
  for (const auto& b : plan_.buttons) {
    HWND h = CreateWindowExW(0, L"BUTTON", Wide(b.caption).c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                             0, 0, 10, 10, panel_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(b.id)), instance_, nullptr);
    buttons_.push_back({b.id, h});
  }
  label_ = CreateWindowExW(0, L"STATIC", Wide(plan_.labelText).c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                           0, 0, 10, 10, panel_, nullptr, instance_, nullptr);
  LayOut(PanelDpi());
  ApplyTimer();
  return true;
}

void W32Toolkit::LayOut(UINT dpi) {
  plan_ = PlanPanel(description_, TwipsPerPixelForDpi(dpi));
  if (buttonFont_) DeleteObject(buttonFont_);
  if (labelFont_) DeleteObject(labelFont_);
  buttonFont_ = MakeFont(plan_.buttonFont, 8, dpi);
  labelFont_ = MakeFont(plan_.labelFont, 8, dpi);

  RECT r{0, 0, plan_.clientWidth, plan_.clientHeight};
  using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi = SystemFunction<AdjustForDpiFn>(L"user32.dll", "AdjustWindowRectExForDpi");
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(panel_, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(panel_, GWL_EXSTYLE));
  if (!adjustForDpi || !adjustForDpi(&r, style, TRUE, exStyle, dpi)) AdjustWindowRectEx(&r, style, TRUE, exStyle);
  SetWindowPos(panel_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // A menu bar that wraps onto a second line takes client height: make room for it.
  RECT client{};
  GetClientRect(panel_, &client);
  if (client.bottom < plan_.clientHeight) {
    SetWindowPos(panel_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + plan_.clientHeight - client.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  for (std::size_t i = 0; i < buttons_.size() && i < plan_.buttons.size(); ++i) {
    const PixelRect& p = plan_.buttons[i].rect;
    MoveWindow(buttons_[i].second, p.left, p.top, p.width, p.height, TRUE);
    SendMessageW(buttons_[i].second, WM_SETFONT, reinterpret_cast<WPARAM>(buttonFont_), TRUE);
  }
  if (label_) {
    MoveWindow(label_, plan_.label.left, plan_.label.top, plan_.label.width, plan_.label.height, TRUE);
    SendMessageW(label_, WM_SETFONT, reinterpret_cast<WPARAM>(labelFont_), TRUE);
  }
  InvalidateRect(panel_, nullptr, TRUE);
}

void W32Toolkit::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(panel_, &ps);
  if (dc && logo_.size() > kBmpFileHeaderBytes + kBmpInfoHeaderBytes) {
    const auto* info = reinterpret_cast<const BITMAPINFO*>(logo_.data() + kBmpFileHeaderBytes);
    const auto* bits = logo_.data() + kBmpFileHeaderBytes + kBmpInfoHeaderBytes;
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchDIBits(dc, plan_.picture.left, plan_.picture.top, plan_.picture.width, plan_.picture.height, 0, 0,
                  kLogoWidth, kLogoHeight, bits, info, DIB_RGB_COLORS, SRCCOPY);
  }
  EndPaint(panel_, &ps);
}

void W32Toolkit::ShowPanel() {
  if (!panel_) return;
  ShowWindow(panel_, SW_SHOWNORMAL);
  UpdateWindow(panel_);
}

LRESULT CALLBACK W32Toolkit::PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<W32Toolkit*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  return self->OnPanelMessage(window, message, wParam, lParam);
}

LRESULT W32Toolkit::OnPanelMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kTimer1 && timerRunning_ && !asleep_) Tick();  // not one left over from before the sleep
      if (wParam == kSleepCheck) Wake(true);
      return 0;
    case kHookMessage:
      if (const auto event = windows::ButtonEventForMessage(static_cast<std::uint32_t>(wParam)); sink_ && event) {
        sink_->OnButtonEvent(*event);
      }
      return 0;
    case kWakeMessage:
      Wake(true);
      return 0;
    case WM_COMMAND: {
      const int code = HIWORD(wParam);
      // Menu items (0), accelerators (1) and button clicks.
      const bool command = lParam == 0 ? (code == 0 || code == 1) : code == BN_CLICKED;
      if (command) {
        Wake(false);
        if (const std::string* control = ControlForCommandId(plan_, LOWORD(wParam)); control && sink_) sink_->OnCommand(*control);
      }
      return 0;
    }
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND f = GetFocus();
        if (f && IsChild(window, f)) focus_ = f;
      } else if (HIWORD(wParam) == 0) {  // not minimised
        SetFocus(focus_ ? focus_ : (buttons_.empty() ? window : buttons_.front().second));
      }
      return 0;
    case WM_SETFOCUS:
      if (!IsIconic(window)) SetFocus(focus_ ? focus_ : (buttons_.empty() ? window : buttons_.front().second));
      return 0;
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      LayOut(HIWORD(wParam));
      return 0;
    }
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // Windows is shutting down: the panel closes as if the user had closed it.
      if (wParam) DestroyWindow(window);
      return 0;
    case WM_DESTROY: {
      EndSleep();
      KillTimer(window, kTimer1);
      timerRunning_ = false;
      terminated_ = true;
      if (sink_) sink_->OnTerminate();
      panel_ = nullptr;
      // Inside a pump or a box the program's code is still under way below this call:
      // the teardown has run, so the process ends here.
      if (nesting_ > 0) ExitProcess(0);
      PostQuitMessage(0);
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

void W32Toolkit::Dispatch(MSG& msg) {
  if (panel_ && accelerators_ && TranslateAcceleratorW(panel_, accelerators_, &msg)) return;
  if (panel_ && IsDialogMessageW(panel_, &msg)) return;  // Tab and arrows between the buttons
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

int W32Toolkit::RunMessageLoop() {
  MSG msg{};
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) Dispatch(msg);
  return static_cast<int>(msg.wParam);
}

// --- Timer1 --------------------------------------------------------------------------------

void W32Toolkit::Tick() {
  tickInputs_ = g_inputs.load();
  tickStartMs_ = GetTickCount();
  if (sink_) sink_->OnTimer();
}

void W32Toolkit::PauseTimerUntilInput() {
  if (asleep_ || !timerRunning_ || !g_hooksWatching.load()) return;
  if (!MaySleep(tickInputs_, g_inputs.load(), tickStartMs_, g_lastInputMs.load(), g_lastTypedMs.load(),
                static_cast<UINT>(timerInterval_))) {
    return;
  }
  // Where the pointer is as the sleep begins, for the looks (a move the hooks hear in
  // between wakes the timer anyway).
  POINT at{};
  const bool look = lookThread_ && !g_cursorAnnounced.load() && GetCursorPos(&at);
  if (look) g_sleepPointer.store(PackPoint(at));
  // From here on the hooks wake the timer; an input heard meanwhile is caught below.
  g_timerAsleep.store(true);
  if (g_inputs.load() != tickInputs_) {
    g_timerAsleep.store(false);
    return;
  }
  KillTimer(panel_, kTimer1);
  SetTimer(panel_, kSleepCheck, kSleepCheckMs, nullptr);
  asleep_ = true;
  if (look) SetEvent(g_lookStart);
}

void W32Toolkit::EndSleep() {
  if (!asleep_) return;
  asleep_ = false;
  g_timerAsleep.store(false);
  if (panel_) KillTimer(panel_, kSleepCheck);
}

void W32Toolkit::Wake(bool tickNow) {
  if (!asleep_) return;
  EndSleep();
  if (!timerRunning_ || !panel_) return;
  // The interval counts from the wake-up.
  SetTimer(panel_, kTimer1, static_cast<UINT>(timerInterval_), nullptr);
  if (tickNow) Tick();
}

void W32Toolkit::ApplyTimer() {
  EndSleep();
  const bool run = timerEnabled_ && timerInterval_ > 0 && panel_;
  if (run) {
    SetTimer(panel_, kTimer1, static_cast<UINT>(timerInterval_), nullptr);
  } else if (timerRunning_ && panel_) {
    KillTimer(panel_, kTimer1);
  }
  timerRunning_ = run;
}

void W32Toolkit::SetTimerInterval(int milliseconds) {
  timerInterval_ = std::max(milliseconds, 0);
  ApplyTimer();
}

void W32Toolkit::SetTimerEnabled(bool enabled) {
  if (enabled == timerEnabled_) return;  // switching on a running timer does not restart it
  timerEnabled_ = enabled;
  ApplyTimer();
}

// --- pump and boxes ----------------------------------------------------------------------------

void W32Toolkit::PumpMessages() {
  ++nesting_;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) ExitProcess(static_cast<UINT>(msg.wParam));
    Dispatch(msg);
  }
  --nesting_;
}

void W32Toolkit::WaitForMessages(int milliseconds) {
  // Messages run as they arrive until the time is up; a message does not cut the wait short.
  LARGE_INTEGER frequency{}, start{}, now{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  const double total = std::max(milliseconds, 0);
  while (true) {
    PumpMessages();
    QueryPerformanceCounter(&now);
    const double elapsed = frequency.QuadPart ? (now.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart : total;
    if (elapsed >= total) break;
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(total - elapsed) + 1, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

namespace {
// A box that closes leaves the keyboard with whichever window the system picks next; give
// it back to the window that had it before the box opened.
void RestoreForeground(HWND before) {
  if (before && IsWindow(before) && IsWindowVisible(before) && GetForegroundWindow() != before) SetForegroundWindow(before);
}
}  // namespace

std::int32_t W32Toolkit::MessageBox(const std::string& prompt, std::int32_t buttons, const std::string& title) {
  const HWND before = GetForegroundWindow();
  ++nesting_;
  // No owner, so that the box shows while the panel is minimised; task-modal, so that the
  // panel takes no input while it is open.
  const int answer = MessageBoxW(nullptr, Wide(prompt).c_str(), Wide(title).c_str(),
                                 static_cast<UINT>(buttons) | MB_TASKMODAL | MB_SETFOREGROUND);
  --nesting_;
  RestoreForeground(before);
  return answer;
}

std::string W32Toolkit::InputBox(const std::string& prompt, const std::string& title, const std::string& defaultText) {
  const std::vector<DWORD> dialog = InputBoxTemplate(prompt, title);
  InputBoxState state{defaultText, {}, nullptr};
  const HWND before = GetForegroundWindow();
  ++nesting_;
  // The box has no owner, so that it shows while the panel is minimised; the panel takes
  // no input while it is open, as with an owned box.
  if (panel_ && IsWindowEnabled(panel_)) {
    EnableWindow(panel_, FALSE);
    state.disabledPanel = panel_;
  }
  const INT_PTR answer = DialogBoxIndirectParamW(instance_, reinterpret_cast<LPCDLGTEMPLATEW>(dialog.data()), nullptr,
                                                 InputBoxProc, reinterpret_cast<LPARAM>(&state));
  if (state.disabledPanel && panel_) EnableWindow(panel_, TRUE);
  --nesting_;
  RestoreForeground(before);
  return answer == IDOK ? state.answer : std::string();
}

void W32Toolkit::MinimizePanel() {
  if (panel_) ShowWindow(panel_, SW_MINIMIZE);
}

void W32Toolkit::SetMenuChecked(const std::string& control, bool checked) {
  auto it = menuIds_.find(control);
  if (it == menuIds_.end() || !menu_) return;
  CheckMenuItem(menu_, static_cast<UINT>(it->second), MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void W32Toolkit::EnableClickHook() {
  if (hookThread_) return;
  g_hookTarget = panel_;
  g_hookReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  hookThread_ = CreateThread(nullptr, 0, HookThread, nullptr, 0, &hookThreadId_);
  if (hookThread_ && g_hookReady) WaitForSingleObject(g_hookReady, 2000);
  g_lookStart = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (g_lookStart) lookThread_ = CreateThread(nullptr, 0, LookThread, nullptr, 0, nullptr);
}

// --- screen and clock ------------------------------------------------------------------------

// The screen's size in twips divided by the twips per pixel, as the program has always
// measured it, so that every pixel count stays as it was.
std::optional<Size> W32Toolkit::ScreenSizePixels() {
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  if (width <= 0 || height <= 0) return std::nullopt;
  const double perPixel = TwipsPerPixelForDpi(PrimaryDpi());
  const Size twips{width * perPixel, height * perPixel};
  return Size{perPixel != 0 ? twips.width / perPixel : 0, perPixel != 0 ? twips.height / perPixel : 0};
}

double W32Toolkit::SecondsSinceMidnight() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return win32::SecondsSinceMidnight(t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
}

void W32Toolkit::EndProcess() { ExitProcess(0); }

// A named mutex of the logon session: the first copy makes it and keeps it until its process
// ends (the system then lets it go, also after a crash); a later copy finds it there.
bool W32Toolkit::ClaimOnlyInstance() {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Local\\Orvella.OneProgramPerSession");
  if (!mutex) return true;  // nothing to tell by: the program runs
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return false;
  }
  return true;  // held, on purpose, for the rest of the process
}

}  // namespace orv::win32
