// The target program of the end-to-end tests: the kinds of window the audio mouse reads,
// in one process whose layout the tests learn from a file, never from fixed coordinates.
//
//   target.exe LAYOUT.json [classic|workerw|progman-workerw]
//
// Windows:
// - "Orvella Test Target" (class OrvTargetMain): a menu bar, a label and a list box of
//   fruit, three buttons, a static text, a list view with icons, and a panel of a class of
//   its own (OrvTrickyPanel) for the tests of the classes to avoid.
// - "Program Manager" (class Progman), the bottom-most window covering the screen, and
//   the desktop: a SHELLDLL_DefView holding a list view with icons, in one of the layouts
//   Explorer uses: "classic", the view a child of Progman; "workerw", the view under a
//   top-level WorkerW window (which covers only the icons' strip on the right: Wine puts a
//   new top-level window above the others and keeps it there); "progman-workerw", the
//   view under a WorkerW child of Progman. The layout is the second
//   argument (classic when none) and changes when the main window gets WM_APP + 1 with
//   wParam 0, 1 or 2; layout.json names it ("desktopLayout").
// - "Orvella Slow Target" (class OrvSlowMain), made by a thread of its own: two buttons
//   and a list view with icons. Sent WM_APP with a number of milliseconds, its thread
//   sleeps that long (a hung program); sent WM_APP + 1 with a number of milliseconds, its
//   list view takes that long over every LVM_GETITEMW (0: at once again), and checks, when
//   it gets to the request, that the memory it was given is still there and unchanged
//   before it writes into it. Both are logged to target.log in the doubles' log folder.
//   Sent WM_APP + 3 with 1, it shows a button "Liar" in the place of its two buttons, which
//   answers WM_GETTEXT with 0x7FFFFFFF whatever it copied (as a program may answer
//   anything); with 0 the two buttons come back. Sent WM_APP + 4 with a number of
//   milliseconds, "Frozen One" takes that long over every message another thread or
//   program sends it (0: at once again). Sent WM_APP + 5 with a number of milliseconds, it
//   shows four small windows "Stuck One" to "Stuck Four" across the bottom, each made by a
//   thread of its own (four programs), which keep every accessibility question (WM_GETOBJECT)
//   that long while they answer every other message meanwhile (0: hidden, and answering
//   again). Logged as "stuck" and "unstuck".
//
// Every half second the screen rectangles of all of it (list entries and icons included)
// are written to LAYOUT.json when they changed (written beside it, then moved over it).
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "calllog.h"

namespace {

HWND gMain, gLabel, gList, gStatic, gView, gTricky, gText, gProgman, gDefView, gDesktop, gWorker;
int gDesktopLayout = 0;
int gDesktopLeft = 0;  // screen x of the desktop view's left edge
const wchar_t* const kDesktopLayouts[] = {L"classic", L"workerw", L"progman-workerw"};
constexpr UINT kSetDesktopLayout = WM_APP + 1;
constexpr UINT kBuildDesktop = WM_APP + 2;
HWND gSlow, gFrozen[2], gSlowView, gLiar;
HWND gStuck[4];
volatile LONG gStuckMs = 0;  // how long the stuck windows keep an accessibility question
WNDPROC gButtonProc, gFrozenProc;
DWORD gSlowButtonMs = 0;  // how long "Frozen One" takes over every message it is sent
WNDPROC gViewProc;
DWORD gSlowItemMs = 0;  // how long the slow list view takes over LVM_GETITEMW
// The slow window's part of the layout, made by its own thread (the main thread must not
// ask a window that may hang), and read by the main thread.
CRITICAL_SECTION gSlowLock;
std::string gSlowLayout, gSlowItems = "[]";
calllog::Log gLog(L"target.log", &gLog);
WNDPROC gEditProc;
HWND gButtons[3];
std::wstring gLayoutPath;
std::string gLastLayout;

const wchar_t* const kFruit[] = {L"Apple", L"Banana", L"Cherry", L"Damson", L"Elderberry", L"Fig"};
const wchar_t* const kButtons[] = {L"Play", L"Stop", L"Rewind"};
const wchar_t* const kFiles[] = {L"Report", L"Letter", L"Budget"};
const wchar_t* const kIcons[] = {L"Recycle Bin", L"My Documents", L"Notes"};

std::string Rect(RECT r) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "[%ld,%ld,%ld,%ld]", static_cast<long>(r.left), static_cast<long>(r.top),
                static_cast<long>(r.right), static_cast<long>(r.bottom));
  return buf;
}

RECT ToScreen(HWND w, RECT r) {
  MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::string Window(const char* name, HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  wchar_t cls[128] = {}, text[256] = {};
  GetClassNameW(w, cls, 128);
  GetWindowTextW(w, text, 256);
  return std::string("{\"name\":") + calllog::Quote(name) + ",\"hwnd\":" +
         std::to_string(reinterpret_cast<UINT_PTR>(w)) + ",\"class\":" + calllog::Quote(cls) +
         ",\"text\":" + calllog::Quote(text) + ",\"rect\":" + Rect(r) + "}";
}

std::string ListViewItems(HWND view, const wchar_t* const* names, int count) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) {
    RECT icon{LVIR_ICON, 0, 0, 0}, label{LVIR_LABEL, 0, 0, 0};
    SendMessageW(view, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&icon));
    SendMessageW(view, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&label));
    out += std::string(i ? "," : "") + "{\"index\":" + std::to_string(i) + ",\"text\":" + calllog::Quote(names[i]) +
           ",\"icon\":" + Rect(ToScreen(view, icon)) + ",\"label\":" + Rect(ToScreen(view, label)) + "}";
  }
  return out + "]";
}

const wchar_t* const kSlowItems[] = {L"Slow One", L"Slow Two"};

std::string Layout() {
  std::string s = "{\"pid\":" + std::to_string(GetCurrentProcessId()) + ",\"windows\":[";
  s += Window("main", gMain) + "," + Window("label", gLabel) + "," + Window("list", gList) + "," +
       Window("static", gStatic) + "," + Window("view", gView) + "," + Window("tricky", gTricky) + "," + Window("text", gText) + "," +
       Window("progman", gProgman) + "," + Window("defview", gDefView) + "," + Window("desktop", gDesktop);
  if (gWorker) s += "," + Window("worker", gWorker);
  for (int i = 0; i < 3; ++i) s += "," + Window(i == 0 ? "play" : i == 1 ? "stop" : "rewind", gButtons[i]);
  EnterCriticalSection(&gSlowLock);
  s += gSlowLayout;
  const std::string slowItems = gSlowItems;
  LeaveCriticalSection(&gSlowLock);
  s += "],\"slowItems\":" + slowItems + ",\"listItems\":[";
  const int count = static_cast<int>(SendMessageW(gList, LB_GETCOUNT, 0, 0));
  const int top = static_cast<int>(SendMessageW(gList, LB_GETTOPINDEX, 0, 0));
  for (int i = 0; i < count; ++i) {
    RECT r{};
    SendMessageW(gList, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
    s += std::string(i ? "," : "") + "{\"index\":" + std::to_string(i) + ",\"text\":" + calllog::Quote(kFruit[i]) +
         ",\"rect\":" + Rect(ToScreen(gList, r)) + ",\"visible\":" + (i >= top ? "true" : "false") + "}";
  }
  s += "],\"viewItems\":" + ListViewItems(gView, kFiles, 3);
  s += ",\"desktopItems\":" + ListViewItems(gDesktop, kIcons, 3);
  s += std::string(",\"desktopLayout\":") + calllog::Quote(kDesktopLayouts[gDesktopLayout]);
  HMENU menu = GetMenu(gMain);
  s += ",\"menuBar\":[";
  for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
    RECT r{};
    GetMenuItemRect(gMain, menu, i, &r);
    wchar_t text[64] = {};
    GetMenuStringW(menu, i, text, 64, MF_BYPOSITION);
    s += std::string(i ? "," : "") + "{\"text\":" + calllog::Quote(text) + ",\"rect\":" + Rect(r) + "}";
  }
  return s + "]}\n";
}

void WriteLayout() {
  std::string now = Layout();
  if (now == gLastLayout) return;
  std::wstring tmp = gLayoutPath + L".tmp";
  HANDLE f = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(f, now.data(), static_cast<DWORD>(now.size()), &written, nullptr);
  CloseHandle(f);
  if (MoveFileExW(tmp.c_str(), gLayoutPath.c_str(), MOVEFILE_REPLACE_EXISTING)) gLastLayout = now;
}

// --- the slow window, on a thread of its own -------------------------------------------------

// Whether [address, address + size) lies in committed memory of this process.
bool Committed(const void* address, SIZE_T size) {
  const auto* p = static_cast<const char*>(address);
  while (size > 0) {
    MEMORY_BASIC_INFORMATION info{};
    if (!VirtualQuery(p, &info, sizeof info) || info.State != MEM_COMMIT || (info.Protect & PAGE_READWRITE) == 0) {
      return false;
    }
    const SIZE_T inRegion = static_cast<SIZE_T>(static_cast<const char*>(info.BaseAddress) + info.RegionSize - p);
    if (inRegion >= size) return true;
    p += inRegion;
    size -= inRegion;
  }
  return true;
}

// What a late answer checks: the request as it came, and the memory it names.
struct Request {
  LVITEMW item;
  bool ok;
};

Request TakeRequest(LPARAM lp) {
  Request r{};
  r.ok = lp && Committed(reinterpret_cast<void*>(lp), sizeof(LVITEMW));
  if (r.ok) r.item = *reinterpret_cast<LVITEMW*>(lp);
  return r;
}

// Requests answered late, looked at again each second, and whether their memory has been seen
// given back since. Once seen free it counts as given back: the program may lend a new block
// at the same address for a later reading, which is not the late answer's.
struct LateRequest {
  LPARAM lp;
  bool back;
};
std::vector<LateRequest> gAnsweredLate;
int gLaterLooks = 0;                // how often the memory of late answers has been looked at since

LRESULT CALLBACK SlowViewProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == LVM_GETITEMW && gSlowItemMs > 0) {
    const Request before = TakeRequest(lp);
    Sleep(gSlowItemMs);
    // The sender gave up long ago. Write only into memory that is still the request it sent.
    Request now = TakeRequest(lp);
    bool textOk = now.ok && (now.item.mask & LVIF_TEXT) && now.item.pszText && now.item.cchTextMax > 0 &&
                  Committed(now.item.pszText, static_cast<SIZE_T>(now.item.cchTextMax) * sizeof(wchar_t));
    const bool same = before.ok && now.ok && memcmp(&before.item, &now.item, sizeof(LVITEMW)) == 0;
    const char* state = !now.ok || !textOk ? "released" : !same ? "changed" : "live";
    gLog.Write(std::string("\"call\":\"late_item\",\"state\":\"") + state + "\"");
    if (!now.ok || !textOk || !same) return FALSE;  // a real program would fault here, or write over someone else's data
    gAnsweredLate.push_back({lp, false});
    gLaterLooks = 0;
    SetTimer(gSlow, 2, 1000, nullptr);
  }
  return CallWindowProcW(gViewProc, w, msg, wp, lp);
}


// A button that says it wrote 2^31-1 characters into any buffer it is given.
LRESULT CALLBACK LiarProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  const LRESULT r = CallWindowProcW(gButtonProc, w, msg, wp, lp);
  return msg == WM_GETTEXT ? 0x7FFFFFFF : r;
}

// "Frozen One": a busy program's window, which takes its time over every message.
LRESULT CALLBACK SlowButtonProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (gSlowButtonMs > 0 && InSendMessage()) Sleep(gSlowButtonMs);
  return CallWindowProcW(gFrozenProc, w, msg, wp, lp);
}

LRESULT CALLBACK SlowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_APP + 4:
      gSlowButtonMs = static_cast<DWORD>(wp);
      return 0;
    case WM_APP + 3:  // the liar in the place of the two buttons, or the buttons again
      for (HWND b : gFrozen) ShowWindow(b, wp ? SW_HIDE : SW_SHOW);
      ShowWindow(gLiar, wp ? SW_SHOW : SW_HIDE);
      return 0;
    case WM_APP:  // hang for wParam ms, once this message has been answered
      PostMessageW(w, WM_APP + 2, wp, 0);
      return 0;
    case WM_APP + 2:
      gLog.Write("\"call\":\"hang\",\"ms\":" + std::to_string(wp));
      Sleep(static_cast<DWORD>(wp));
      gLog.Write("\"call\":\"woke\"");
      return 0;
    case WM_APP + 1:
      gSlowItemMs = static_cast<DWORD>(wp);
      return 0;
    case WM_APP + 5:  // the stuck windows shown, keeping accessibility questions wParam ms; 0: hidden
      InterlockedExchange(&gStuckMs, static_cast<LONG>(wp));
      for (HWND h : gStuck) {
        if (h) PostMessageW(h, WM_APP + 5, wp, 0);
      }
      return 0;
    case WM_TIMER:
      if (wp == 2) {
        // Memory lent for a late answer goes back once the program has had its answer: looked
        // at each second until it has, for ten seconds at most (a loaded machine can take
        // more than one).
        bool allBack = true;
        for (LateRequest& r : gAnsweredLate) {
          if (!r.back && !Committed(reinterpret_cast<void*>(r.lp), sizeof(LVITEMW))) r.back = true;
          allBack = allBack && r.back;
        }
        if (!allBack && ++gLaterLooks < 10) return 0;
        KillTimer(w, 2);
        gLaterLooks = 0;
        for (const LateRequest& r : gAnsweredLate) {
          gLog.Write(std::string("\"call\":\"late_item_later\",\"released\":") + (r.back ? "true" : "false"));
        }
        gAnsweredLate.clear();
        return 0;
      }
      {
        std::string layout = "," + Window("slow", gSlow) + "," + Window("frozen1", gFrozen[0]) + "," +
                             Window("frozen2", gFrozen[1]) + "," + Window("slowview", gSlowView) + "," +
                             Window("liar", gLiar);
        const char* const stuckNames[] = {"stuck1", "stuck2", "stuck3", "stuck4"};
        for (int i = 0; i < 4; ++i) {
          if (gStuck[i]) layout += "," + Window(stuckNames[i], gStuck[i]);
        }
        std::string items = ListViewItems(gSlowView, kSlowItems, 2);
        EnterCriticalSection(&gSlowLock);
        gSlowLayout = layout;
        gSlowItems = items;
        LeaveCriticalSection(&gSlowLock);
      }
      return 0;
    case WM_CLOSE:
      return 0;
    default:
      return DefWindowProcW(w, msg, wp, lp);
  }
}

HWND IconView(HWND parent, int x, int y, int w, int h, const wchar_t* const* names, int count);

DWORD WINAPI SlowThread(void* param) {
  auto* ready = static_cast<HANDLE*>(param);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int bottom = work.bottom > 0 ? work.bottom : GetSystemMetrics(SM_CYSCREEN);
  gSlow = CreateWindowExW(0, L"OrvSlowMain", L"Orvella Slow Target", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                          bottom - 240, 520, 230, nullptr, nullptr, instance, nullptr);
  const wchar_t* const names[] = {L"Frozen One", L"Frozen Two"};
  for (int i = 0; i < 2; ++i) {
    gFrozen[i] = CreateWindowExW(0, L"BUTTON", names[i], WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10 + 180 * i, 10,
                                 160, 60, gSlow, reinterpret_cast<HMENU>(static_cast<INT_PTR>(2000 + i)), instance,
                                 nullptr);
  }
  gFrozenProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(gFrozen[0], GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SlowButtonProc)));
  gLiar = CreateWindowExW(0, L"BUTTON", L"Liar", WS_CHILD | BS_PUSHBUTTON, 10, 10, 490, 60, gSlow, nullptr, instance,
                          nullptr);
  gButtonProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(gLiar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LiarProc)));
  gSlowView = IconView(gSlow, 10, 80, 490, 100, kSlowItems, 2);
  gViewProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(gSlowView, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SlowViewProc)));
  SetTimer(gSlow, 1, 500, nullptr);
  SendMessageW(gSlow, WM_TIMER, 1, 0);
  SetEvent(*ready);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return 0;
}

// A window of a program whose accessibility is stuck: an accessibility question is kept
// for gStuckMs, while every other message sent meanwhile is answered.
LRESULT CALLBACK StuckProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_APP + 5) {
    ShowWindow(w, wp ? SW_SHOWNOACTIVATE : SW_HIDE);
    return 0;
  }
  if (msg == WM_GETOBJECT && gStuckMs > 0) {
    gLog.Write("\"call\":\"stuck\"");
    const DWORD start = GetTickCount(), limit = static_cast<DWORD>(gStuckMs);
    while (GetTickCount() - start < limit) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, limit - (GetTickCount() - start), QS_SENDMESSAGE);
      MSG m;
      PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);  // answers what was sent
    }
    gLog.Write("\"call\":\"unstuck\"");
    return 0;
  }
  if (msg == WM_CLOSE) return 0;
  return DefWindowProcW(w, msg, wp, lp);
}

DWORD WINAPI StuckThread(void* param) {
  const int i = static_cast<int>(reinterpret_cast<INT_PTR>(param));
  const wchar_t* const names[] = {L"Stuck One", L"Stuck Two", L"Stuck Three", L"Stuck Four"};
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int bottom = work.bottom > 0 ? work.bottom : GetSystemMetrics(SM_CYSCREEN);
  // Above every other window while shown, so that the pointer finds them wherever they are.
  HWND h = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"OrvStuck", names[i], WS_POPUP | WS_BORDER, 540 + 110 * i, bottom - 60,
                           100, 40, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  InterlockedExchangePointer(reinterpret_cast<PVOID*>(&gStuck[i]), h);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return 0;
}

HIMAGELIST Icons(bool large) {
  const int size = large ? 32 : 16;
  HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 3, 0);
  const LPCWSTR ids[] = {IDI_APPLICATION, IDI_INFORMATION, IDI_WARNING};
  for (LPCWSTR id : ids) ImageList_AddIcon(list, LoadIconW(nullptr, id));
  return list;
}

HWND IconView(HWND parent, int x, int y, int w, int h, const wchar_t* const* names, int count) {
  HWND v = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_ICON | LVS_SINGLESEL, x, y, w, h,
                           parent, nullptr, nullptr, nullptr);
  ListView_SetImageList(v, Icons(true), LVSIL_NORMAL);
  ListView_SetImageList(v, Icons(false), LVSIL_SMALL);
  for (int i = 0; i < count; ++i) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = i;
    item.iImage = i % 3;
    item.pszText = const_cast<wchar_t*>(names[i]);
    SendMessageW(v, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  return v;
}

// The icons stand in the right-hand strip, where no test window covers them. (Placed once
// the view has been laid out: a view arranges its icons itself when it is first shown.)
void PlaceDesktopIcons() {
  const int x = GetSystemMetrics(SM_CXSCREEN) - 150 - gDesktopLeft;
  for (int i = 0; i < 3; ++i) {
    POINT want{x, 40 + 110 * i}, now{};
    ListView_GetItemPosition(gDesktop, i, &now);
    if (now.x != want.x || now.y != want.y) ListView_SetItemPosition32(gDesktop, i, want.x, want.y);
  }
}

void BuildDesktop(int layout);

LRESULT CALLBACK MainProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case kSetDesktopLayout:
      // Built from the message loop: made while another program waits for this answer,
      // the new top-level window never appeared under Wine.
      PostMessageW(w, kBuildDesktop, wp, 0);
      return 1;
    case kBuildDesktop:
      BuildDesktop(static_cast<int>(wp));
      WriteLayout();
      return 0;
    case WM_TIMER:
      PlaceDesktopIcons();
      WriteLayout();
      return 0;
    case WM_CLOSE:  // stays for the whole test run
      return 0;
    default:
      return DefWindowProcW(w, msg, wp, lp);
  }
}

LRESULT CALLBACK ProgmanProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_WINDOWPOSCHANGING) {  // the desktop stays below every other window
    auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
    pos->hwndInsertAfter = HWND_BOTTOM;
    pos->flags &= ~SWP_NOZORDER;
    return 0;
  }
  if (msg == WM_CLOSE || msg == WM_MOUSEACTIVATE) return msg == WM_MOUSEACTIVATE ? MA_NOACTIVATE : 0;
  return DefWindowProcW(w, msg, wp, lp);
}

// The desktop's windows in one of the layouts (see the top of the file), made anew.
void BuildDesktop(int layout) {
  if (layout < 0 || layout > 2) return;
  if (gDefView) DestroyWindow(gDefView);
  if (gWorker) DestroyWindow(gWorker);
  gDefView = gWorker = nullptr;
  gDesktopLayout = layout;
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = work.bottom > 0 ? work.bottom : GetSystemMetrics(SM_CYSCREEN);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  HWND host = gProgman;
  int left = 0, width = sw;
  if (layout == 1) {
    left = sw - 160;
    width = 160;
    gWorker = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"WorkerW", L"", WS_POPUP | WS_VISIBLE, left, 0,
                              width, sh, nullptr, nullptr, instance, nullptr);
    host = gWorker;
  } else if (layout == 2) {
    gWorker = CreateWindowExW(0, L"WorkerW", L"", WS_CHILD | WS_VISIBLE, 0, 0, sw, sh, gProgman, nullptr, instance,
                              nullptr);
    host = gWorker;
  }
  gDesktopLeft = left;
  gDefView = CreateWindowExW(0, L"SHELLDLL_DefView", L"", WS_CHILD | WS_VISIBLE, 0, 0, width, sh, host, nullptr,
                             instance, nullptr);
  gDesktop = IconView(gDefView, 0, 0, width, sh, kIcons, 3);
  PlaceDesktopIcons();
}

LRESULT CALLBACK WorkerProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CLOSE || msg == WM_MOUSEACTIVATE) return msg == WM_MOUSEACTIVATE ? MA_NOACTIVATE : 0;
  return DefWindowProcW(w, msg, wp, lp);
}

LRESULT CALLBACK PlainProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT r;
    GetClientRect(w, &r);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    EndPaint(w, &ps);
    return 0;
  }
  return DefWindowProcW(w, msg, wp, lp);
}

LRESULT CALLBACK TextBoxProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  return CallWindowProcW(gEditProc, w, msg, wp, lp);
}

// A text box the way many programs make one: the system's edit control under a class
// name of the program's own.
void RegisterTextBox() {
  WNDCLASSW wc{};
  GetClassInfoW(nullptr, L"EDIT", &wc);
  gEditProc = wc.lpfnWndProc;
  wc.lpfnWndProc = TextBoxProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"OrvTextBox";
  RegisterClassW(&wc);
}

void Register(const wchar_t* name, WNDPROC proc, HBRUSH background) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  RegisterClassW(&wc);
}

HMENU MenuBar() {
  HMENU bar = CreateMenu(), file = CreatePopupMenu(), edit = CreatePopupMenu(), help = CreatePopupMenu();
  AppendMenuW(file, MF_STRING, 101, L"&Open");
  AppendMenuW(file, MF_STRING, 102, L"&Save");
  AppendMenuW(edit, MF_STRING, 201, L"&Copy");
  AppendMenuW(edit, MF_STRING, 202, L"&Paste");
  AppendMenuW(help, MF_STRING, 301, L"&About");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), L"&Edit");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), L"&Help");
  return bar;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  gLayoutPath = argc > 1 ? argv[1] : L"layout.json";
  int desktopLayout = 0;
  for (int i = 0; argc > 2 && i < 3; ++i) {
    if (std::wstring(argv[2]) == kDesktopLayouts[i]) desktopLayout = i;
  }
  InitializeCriticalSection(&gSlowLock);
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);

  Register(L"OrvTargetMain", MainProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  Register(L"Progman", ProgmanProc, reinterpret_cast<HBRUSH>(COLOR_DESKTOP + 1));
  Register(L"SHELLDLL_DefView", DefWindowProcW, reinterpret_cast<HBRUSH>(COLOR_DESKTOP + 1));
  Register(L"WorkerW", WorkerProc, reinterpret_cast<HBRUSH>(COLOR_DESKTOP + 1));
  Register(L"OrvTrickyPanel", PlainProc, nullptr);
  RegisterTextBox();

  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = work.bottom > 0 ? work.bottom : GetSystemMetrics(SM_CYSCREEN);
  gProgman = CreateWindowExW(WS_EX_TOOLWINDOW, L"Progman", L"Program Manager", WS_POPUP | WS_VISIBLE, 0, 0, sw, sh,
                             nullptr, nullptr, instance, nullptr);
  BuildDesktop(desktopLayout);

  gMain = CreateWindowExW(0, L"OrvTargetMain", L"Orvella Test Target", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 520,
                          430, nullptr, MenuBar(), instance, nullptr);
  gLabel = CreateWindowExW(0, L"STATIC", L"Pick a fruit:", WS_CHILD | WS_VISIBLE, 10, 10, 160, 20, gMain, nullptr,
                           instance, nullptr);
  gList = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY, 10, 34,
                          160, 200, gMain, nullptr, instance, nullptr);
  for (const wchar_t* f : kFruit) SendMessageW(gList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f));
  for (int i = 0; i < 3; ++i) {
    gButtons[i] = CreateWindowExW(0, L"BUTTON", kButtons[i], WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 190, 34 + 50 * i,
                                  120, 36, gMain, reinterpret_cast<HMENU>(static_cast<INT_PTR>(1000 + i)), instance,
                                  nullptr);
  }
  gStatic = CreateWindowExW(0, L"STATIC", L"Ready to play", WS_CHILD | WS_VISIBLE, 190, 200, 150, 24, gMain, nullptr,
                            instance, nullptr);
  gView = IconView(gMain, 10, 250, 300, 110, kFiles, 3);
  gTricky = CreateWindowExW(0, L"OrvTrickyPanel", L"", WS_CHILD | WS_VISIBLE, 340, 34, 150, 150, gMain, nullptr,
                            instance, nullptr);

  gText = CreateWindowExW(WS_EX_CLIENTEDGE, L"OrvTextBox", L"Red apples\r\nGreen pears\r\nBlue plums",
                          WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, 340, 200, 160, 120, gMain, nullptr,
                          instance, nullptr);
  Register(L"OrvSlowMain", SlowProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  HANDLE slowReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  CloseHandle(CreateThread(nullptr, 0, SlowThread, &slowReady, 0, nullptr));
  WaitForSingleObject(slowReady, 10000);
  CloseHandle(slowReady);
  Register(L"OrvStuck", StuckProc, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  for (int i = 0; i < 4; ++i) {
    CloseHandle(CreateThread(nullptr, 0, StuckThread, reinterpret_cast<void*>(static_cast<INT_PTR>(i)), 0, nullptr));
  }
  SetTimer(gMain, 1, 500, nullptr);
  WriteLayout();
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return 0;
}
