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

// --- windows and input -------------------------------------------------------------------------
class W32Windows final : public WindowSystem {
 public:
  explicit W32Windows(W32Blocks& blocks) : blocks_(blocks) {}
  std::optional<Point> GetCursorPos() override;
  std::optional<std::int16_t> GetAsyncKeyState(int virtualKey) override;
  Hwnd WindowFromPoint(Point screen) override;
  std::optional<std::string> GetClassName(Hwnd window, int bufferChars) override;
  Hwnd GetParent(Hwnd window) override;
  Hwnd GetFirstChild(Hwnd window) override;
  Hwnd FindWindow(const std::string& className, const std::string& title) override;
  std::optional<std::string> GetWindowText(Hwnd window, int bufferChars) override;
  std::optional<Point> ScreenToClient(Hwnd window, Point screen) override;
  Pid GetWindowProcessId(Hwnd window) override;
  std::optional<bool> IsProcess64Bit(Pid process) override;
  std::optional<std::int64_t> SendMessage(Hwnd window, std::uint32_t message, std::uint64_t wParam,
                                          std::int64_t lParam) override;
  MenuHandle GetMenu(Hwnd window) override;
  MenuHandle GetSubMenu(MenuHandle menu, int position) override;
  bool IsMenu(MenuHandle menu) override;
  std::int32_t MenuItemFromPoint(Hwnd window, MenuHandle menu, Point screen) override;
  std::optional<std::string> GetMenuString(MenuHandle menu, std::uint32_t item, int maxChars,
                                           std::uint32_t flags) override;

  // How long a message may wait for a window's answer.
  static constexpr UINT kMessageTimeoutMs = 250;

 private:
  std::optional<std::int64_t> Send(HWND window, UINT message, std::uint64_t wParam, std::int64_t lParam);
  W32Blocks& blocks_;
};

// --- accessibility ------------------------------------------------------------------------------
class W32Access final : public Accessibility {
 public:
  std::unique_ptr<AccessibleObject> AccessibleObjectFromPoint(Point screen) override;
  std::optional<std::string> GetRoleText(std::int32_t role, int bufferChars) override;
};

// --- MIDI and sounds -----------------------------------------------------------------------------
class W32Media final : public Multimedia {
 public:
  std::uint32_t MidiOutGetNumDevs() override;
  MidiOpenResult MidiOutOpen(std::int32_t deviceId) override;
  std::uint32_t MidiOutShortMsg(std::uint64_t handle, std::uint32_t message) override;
  std::uint32_t MidiOutClose(std::uint64_t handle) override;
  bool PlaySound(const std::string& sound, std::uint64_t module, std::uint32_t flags) override;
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
  std::int32_t RegQueryInfoKey(RegKey key, std::uint32_t* subKeys, std::uint32_t* maxSubKeyLength,
                               std::uint32_t* maxClassLength) override;
  std::int32_t RegEnumKeyEx(RegKey key, std::uint32_t index, std::uint32_t nameChars, std::uint32_t classChars,
                            std::string* name) override;
  std::int32_t RegDeleteKey(RegKey key, const std::string& subKey) override;
  std::int32_t RegCloseKey(RegKey key) override;
};

// --- shell and clipboard ------------------------------------------------------------------------
class W32Shell final : public Shell {
 public:
  std::int64_t ShellExecute(Hwnd parent, const std::string& operation, const std::string& file,
                            const std::string& parameters, const std::string& directory, std::int32_t show) override;
  bool ClipboardClear() override;
  bool ClipboardSetText(const std::string& text) override;
};

// --- files -----------------------------------------------------------------------------------
class W32Files final : public FileSystem {
 public:
  std::string ProgramFolder() override;
  std::string ExecutablePath() override;
  bool FileExists(const std::string& path) override;
  std::optional<std::string> ReadFile(const std::string& path) override;
  bool WriteFile(const std::string& path, const std::string& content) override;
  bool AppendFile(const std::string& path, const std::string& content) override;
};

// --- the control panel and the toolkit ------------------------------------------------------
class W32Toolkit final : public Toolkit {
 public:
  explicit W32Toolkit(HINSTANCE instance);
  ~W32Toolkit() override;

  bool CreatePanel();
  void ShowPanel();
  int RunMessageLoop();

  void SetEventSink(AppEvents* sink) override { sink_ = sink; }
  void SetTimerInterval(int milliseconds) override;
  void SetTimerEnabled(bool enabled) override;
  bool TimerEnabled() override { return timerEnabled_; }
  void PumpMessages() override;
  void WaitForMessages(int milliseconds) override;
  std::int32_t MessageBox(const std::string& prompt, std::int32_t buttons, const std::string& title) override;
  std::string InputBox(const std::string& prompt, const std::string& title, const std::string& defaultText) override;
  void MinimizePanel() override;
  void SetMenuChecked(const std::string& control, bool checked) override;
  Hwnd PanelWindow() override { return FromHwnd(panel_); }
  void EnableClickHook() override;
  std::optional<Size> ScreenSizeTwips() override;
  std::optional<Size> TwipsPerPixel() override;
  double SecondsSinceMidnight() override;
  [[noreturn]] void EndProcess() override;

 private:
  static LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnPanelMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Accelerators, then keyboard navigation between the buttons, then the usual dispatch.
  void Dispatch(MSG& msg);
  void LayOut(UINT dpi);
  void Paint();
  void ApplyTimer();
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
  PanelPlan plan_;
  AppEvents* sink_ = nullptr;
  int timerInterval_ = 0;
  bool timerEnabled_ = false;
  bool timerRunning_ = false;
  int nesting_ = 0;  // pumps and modal boxes under way
  bool terminated_ = false;
  HANDLE hookThread_ = nullptr;
  DWORD hookThreadId_ = 0;
};

}  // namespace orv::win32
