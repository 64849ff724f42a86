// The target program of the end-to-end tests: the kinds of window the audio mouse reads,
// in one process whose layout the tests learn from a file, never from fixed coordinates.
//
//   target.exe LAYOUT.json
//
// Windows:
// - "Orvella Test Target" (class OrvTargetMain): a menu bar, a label and a list box of
//   fruit, three buttons, a static text, a list view with icons, and a panel of a class of
//   its own (OrvTrickyPanel) for the tests of the classes to avoid.
// - "Program Manager" (class Progman), the bottom-most window covering the screen, whose
//   first child (SHELLDLL_DefView) holds a list view with icons: the desktop.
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

HWND gMain, gLabel, gList, gStatic, gView, gTricky, gText, gProgman, gDefView, gDesktop;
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

std::string Layout() {
  std::string s = "{\"pid\":" + std::to_string(GetCurrentProcessId()) + ",\"windows\":[";
  s += Window("main", gMain) + "," + Window("label", gLabel) + "," + Window("list", gList) + "," +
       Window("static", gStatic) + "," + Window("view", gView) + "," + Window("tricky", gTricky) + "," + Window("text", gText) + "," +
       Window("progman", gProgman) + "," + Window("defview", gDefView) + "," + Window("desktop", gDesktop);
  for (int i = 0; i < 3; ++i) s += "," + Window(i == 0 ? "play" : i == 1 ? "stop" : "rewind", gButtons[i]);
  s += "],\"listItems\":[";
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
  const int x = GetSystemMetrics(SM_CXSCREEN) - 150;
  for (int i = 0; i < 3; ++i) {
    POINT want{x, 40 + 110 * i}, now{};
    ListView_GetItemPosition(gDesktop, i, &now);
    if (now.x != want.x || now.y != want.y) ListView_SetItemPosition32(gDesktop, i, want.x, want.y);
  }
}

LRESULT CALLBACK MainProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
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
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);

  Register(L"OrvTargetMain", MainProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  Register(L"Progman", ProgmanProc, reinterpret_cast<HBRUSH>(COLOR_DESKTOP + 1));
  Register(L"SHELLDLL_DefView", DefWindowProcW, reinterpret_cast<HBRUSH>(COLOR_DESKTOP + 1));
  Register(L"OrvTrickyPanel", PlainProc, nullptr);
  RegisterTextBox();

  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = work.bottom > 0 ? work.bottom : GetSystemMetrics(SM_CYSCREEN);
  gProgman = CreateWindowExW(WS_EX_TOOLWINDOW, L"Progman", L"Program Manager", WS_POPUP | WS_VISIBLE, 0, 0, sw, sh,
                             nullptr, nullptr, instance, nullptr);
  gDefView = CreateWindowExW(0, L"SHELLDLL_DefView", L"", WS_CHILD | WS_VISIBLE, 0, 0, sw, sh, gProgman, nullptr,
                             instance, nullptr);
  gDesktop = IconView(gDefView, 0, 0, sw, sh, kIcons, 3);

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
  SetTimer(gMain, 1, 500, nullptr);
  WriteLayout();
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return 0;
}
