// The Windows backend's implementations of the seam, one class per interface.
// Internal to src/platform/win32; every file that includes it includes win_api.h first.
#pragma once

#include "platform/win32/win_api.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/windows/registry.h"
#include "platform/windows/windows_system.h"
#include "platform/win32/pure/boundary.h"
#include "platform/win32/pure/panel_plan.h"

namespace orv::win32 {

inline constexpr int kPointerBits = static_cast<int>(sizeof(void*) * 8);

// UTF-8 <-> the wide functions' UTF-16.
std::wstring Wide(std::string_view utf8);
std::string Utf8(const wchar_t* text, std::size_t length);
std::string Utf8(const std::wstring& text);
// UTF-8 <-> the system's single-byte code page (the program's files).
std::string ToSystemCodePage(std::string_view utf8);
std::string FromSystemCodePage(std::string_view bytes);

// A function of a system library that older systems may lack; nullptr when there is none.
template <typename Fn>
Fn SystemFunction(const wchar_t* module, const char* name) {
  HMODULE m = GetModuleHandleW(module);
  if (!m) m = LoadLibraryW(module);
  if (!m) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(m, name)));
}

inline HWND ToHwnd(Hwnd h) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(h)); }
inline Hwnd FromHwnd(HWND h) { return static_cast<Hwnd>(reinterpret_cast<std::uintptr_t>(h)); }

// --- memory blocks ---------------------------------------------------------------------------
class W32Blocks final : public CrossProcess {
 public:
  W32Blocks();
  ~W32Blocks() override;
  Address AllocateBlock(std::uint32_t size, Pid process, BlockKind kind) override;
  bool CopyToBlock(Address block, std::span<const std::uint8_t> bytes, Pid process) override;
  bool CopyFromBlock(Address block, std::span<std::uint8_t> bytes, Pid process) override;
  bool FreeBlock(Address block, Pid process) override;

  // A buffer of the program's own that starts at this address, or nullptr.
  struct OwnBuffer {
    void* allocation = nullptr;  // start of the pages (the buffer ends at a guard page)
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    Pid process = 0;
  };
  const OwnBuffer* FindOwnBuffer(Address address) const;

 private:
  struct RemoteBlock {
    HANDLE process = nullptr;
    std::uint32_t size = 0;
  };
  std::map<std::pair<Address, Pid>, RemoteBlock> remote_;
  std::map<Address, OwnBuffer> own_;
  std::size_t pageSize_ = 4096;
};

// --- the pointer and the keys ------------------------------------------------------------------
class W32Input final : public Input {
 public:
  std::optional<Point> PointerPosition() override;
  std::optional<KeyState> QueryKey(Key key) override;
};

// --- windows -----------------------------------------------------------------------------------
class W32Windows final : public WindowSystem {
 public:
  explicit W32Windows(W32Blocks& blocks) : blocks_(blocks) {}
  Hwnd WindowFromPoint(Point screen) override;
  std::optional<std::string> GetClassName(Hwnd window, int bufferChars) override;
  Hwnd GetParent(Hwnd window) override;
  Hwnd GetFirstChild(Hwnd window) override;
  Hwnd FindWindow(const std::string& className, const std::string& title) override;
  Hwnd FindWindowEx(Hwnd parent, Hwnd after, const std::string& className) override;
  std::optional<std::string> GetWindowText(Hwnd window, int bufferChars) override;
  std::optional<Point> ScreenToWindowClient(Hwnd window, Point screen) override;
  Pid GetWindowProcessId(Hwnd window) override;
  std::optional<std::uint32_t> GetWindowStyle(Hwnd window) override;
  std::optional<bool> IsProcess64Bit(Pid process) override;
  std::uint32_t GetWindowThreadId(Hwnd window) override;
  MessageAnswer SendMessage(Hwnd window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) override;
  std::uint64_t SendProbe(Hwnd window) override;
  bool ProbeAnswered(std::uint64_t ticket) override;
  MenuHandle GetMenu(Hwnd window) override;
  MenuHandle GetSubMenu(MenuHandle menu, int position) override;
  bool IsMenu(MenuHandle menu) override;
  std::int32_t MenuItemFromPoint(Hwnd window, MenuHandle menu, Point screen) override;
  std::optional<std::string> GetMenuString(MenuHandle menu, std::uint32_t item, int maxChars,
                                           std::uint32_t flags) override;

  // How long a message may wait for a window's answer.
  static constexpr UINT kMessageTimeoutMs = kMessageWaitMs;

 private:
  MessageAnswer Send(HWND window, UINT message, std::uint64_t wParam, std::int64_t lParam);
  W32Blocks& blocks_;
  std::uint64_t nextProbe_ = 1;
};

// --- accessibility ------------------------------------------------------------------------------
class AccessWorker;
class W32Access final : public Accessibility {
 public:
  W32Access();
  ~W32Access() override;
  AccessibleAtPoint AccessibleObjectFromPoint(Point screen) override;
  std::optional<std::string> GetRoleText(std::int32_t role, int bufferChars) override;

 private:
  // The worker that makes the calls; replaced when one is left behind with a call that did
  // not come back.
  std::shared_ptr<AccessWorker> worker_;
};

// --- MIDI and sounds -----------------------------------------------------------------------------
class W32Media final : public Multimedia {
 public:
  std::uint32_t MidiOutputCount() override;
  MidiOpenResult OpenMidiOutput() override;
  std::uint32_t SendMidi(std::uint64_t handle, std::uint8_t status, std::int64_t data1, std::int64_t data2) override;
  std::uint32_t CloseMidiOutput(std::uint64_t handle) override;
  void StopProgramSounds() override;
};

// --- speech engines --------------------------------------------------------------------------
class W32Engines final : public SpeechEngines {
 public:
  std::unique_ptr<Sapi5Voice> CreateSapi5Voice() override;
  std::unique_ptr<Sapi4Control> CreateSapi4Control() override;
};

// --- registry ----------------------------------------------------------------------------------
class W32Registry final : public Registry {
 public:
  std::int32_t RegCreateKeyEx(RegKey root, const std::string& subKey, std::uint32_t access, RegKey* result) override;
  std::int32_t RegOpenKeyEx(RegKey root, const std::string& subKey, std::uint32_t access, RegKey* result) override;
  std::int32_t RegSetValueEx(RegKey key, const std::string& valueName, std::uint32_t type,
                             std::span<const std::uint8_t> data) override;
  std::int32_t RegDeleteValue(RegKey key, const std::string& valueName) override;
  std::int32_t RegQueryValueEx(RegKey key, const std::string& valueName, std::uint32_t* type) override;
  std::int32_t RegQueryInfoKey(RegKey key, std::uint32_t* subKeys, std::uint32_t* maxSubKeyLength,
                               std::uint32_t* maxClassLength) override;
  std::int32_t RegEnumKeyEx(RegKey key, std::uint32_t index, std::uint32_t nameChars, std::uint32_t classChars,
                            std::string* name) override;
  std::int32_t RegDeleteKey(RegKey key, const std::string& subKey) override;
  std::int32_t RegCloseKey(RegKey key) override;
};

// --- shell and clipboard ------------------------------------------------------------------------
class W32Toolkit;
// Links open over the control panel, and the clipboard is held for it.
class W32Shell final : public Shell {
 public:
  explicit W32Shell(W32Toolkit& toolkit) : toolkit_(toolkit) {}
  bool OpenLink(const std::string& link) override;
  bool ClipboardClear() override;
  bool ClipboardSetText(const std::string& text) override;

 private:
  Hwnd Panel();
  W32Toolkit& toolkit_;
};

// --- files -----------------------------------------------------------------------------------
class W32Files final : public FileSystem {
 public:
  std::string PathText(Place place, const std::string& name) override;
  bool FileExists(Place place, const std::string& name) override;
  std::optional<std::string> ReadFile(Place place, const std::string& name) override;
  bool WriteFile(Place place, const std::string& name, const std::string& content) override;
  bool OverwriteFile(Place place, const std::string& name, const std::string& content) override;
  bool AppendFile(Place place, const std::string& name, const std::string& content) override;
  bool RemoveUnfinishedWrite(Place place, const std::string& name) override;

  // The full path of the running executable.
  static std::string ExecutablePath();

 private:
  // The program folder (without a trailing backslash), "\", the name; or the bare name,
  // relative to the current directory.
  static std::string PathOf(Place place, const std::string& name);
  static std::string ProgramFolder();
};

// --- the control panel and the toolkit ------------------------------------------------------
class W32Toolkit final : public Toolkit {
 public:
  explicit W32Toolkit(HINSTANCE instance);
  ~W32Toolkit() override;

  void ShowPanel();
  int RunMessageLoop();

  void SetEventSink(AppEvents* sink) override { sink_ = sink; }
  bool MakePanel(const PanelDescription& panel) override;
  void SetTimerInterval(int milliseconds) override;
  void SetTimerEnabled(bool enabled) override;
  bool TimerEnabled() override { return timerEnabled_; }
  void PauseTimerUntilInput() override;
  void PumpMessages() override;
  void WaitForMessages(int milliseconds) override;
  std::int32_t MessageBox(const std::string& prompt, std::int32_t buttons, const std::string& title) override;
  std::string InputBox(const std::string& prompt, const std::string& title, const std::string& defaultText) override;
  void MinimizePanel() override;
  void SetMenuChecked(const std::string& control, bool checked) override;
  Hwnd PanelWindow() override { return FromHwnd(panel_); }
  void EnableClickHook() override;
  std::optional<Size> ScreenSizePixels() override;
  double SecondsSinceMidnight() override;
  [[noreturn]] void EndProcess() override;
  bool ClaimOnlyInstance() override;

 private:
  static LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnPanelMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Accelerators, then keyboard navigation between the buttons, then the usual dispatch.
  void Dispatch(MSG& msg);
  void LayOut(UINT dpi);
  void Paint();
  void ApplyTimer();
  // A tick of Timer1, noting what the hooks had heard when it began.
  void Tick();
  // Ends a sleep of Timer1: the timer runs again from now, with a tick at once when asked.
  void Wake(bool tickNow);
  void EndSleep();  // the sleep's own state only
  // After a modal box or a pump: the panel was destroyed meanwhile, so the process ends.
  void EndIfTerminated();
  UINT PanelDpi() const;

  HINSTANCE instance_;
  HWND panel_ = nullptr;
  HMENU menu_ = nullptr;
  HACCEL accelerators_ = nullptr;
  HFONT buttonFont_ = nullptr;
  HFONT labelFont_ = nullptr;
  HWND label_ = nullptr;
  HWND focus_ = nullptr;
  std::vector<std::pair<int, HWND>> buttons_;  // command id, window; in tab order
  std::map<std::string, int> menuIds_;        // control -> command id
  std::vector<std::uint8_t> logo_;
  PanelDescription description_;  // as the program described it; planned again for each DPI
  PanelPlan plan_;
  AppEvents* sink_ = nullptr;
  int timerInterval_ = 0;
  bool timerEnabled_ = false;
  bool timerRunning_ = false;
  bool asleep_ = false;           // Timer1 waits for input (timerRunning_ stays true)
  std::uint32_t tickInputs_ = 0;  // inputs the hooks had heard when the last tick began
  DWORD tickStartMs_ = 0;
  int nesting_ = 0;  // pumps and modal boxes under way
  bool terminated_ = false;
  HANDLE hookThread_ = nullptr;
  DWORD hookThreadId_ = 0;
  HANDLE lookThread_ = nullptr;  // looks where the pointer is while Timer1 sleeps
};

}  // namespace orv::win32
