// The simulated desktop's implementations of the seam, one class per interface.
// Internal to src/platform/sim.
#pragma once

#include "platform/sim/sim_desktop.h"

namespace orv::sim {

class SimWindows final : public WindowSystem {
 public:
  explicit SimWindows(SimDesktop& d) : d_(d) {}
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

 private:
  SimDesktop& d_;
};

class SimBlocks final : public CrossProcess {
 public:
  explicit SimBlocks(SimDesktop& d) : d_(d) {}
  Address AllocateBlock(std::uint32_t size, Pid process, BlockKind kind) override;
  bool CopyToBlock(Address block, std::span<const std::uint8_t> bytes, Pid process) override;
  bool CopyFromBlock(Address block, std::span<std::uint8_t> bytes, Pid process) override;
  bool FreeBlock(Address block, Pid process) override;

 private:
  SimDesktop& d_;
};

class SimAccess final : public Accessibility {
 public:
  explicit SimAccess(SimDesktop& d) : d_(d) {}
  std::unique_ptr<AccessibleObject> AccessibleObjectFromPoint(Point screen) override;
  std::optional<std::string> GetRoleText(std::int32_t role, int bufferChars) override;

 private:
  SimDesktop& d_;
};

class SimMedia final : public Multimedia {
 public:
  explicit SimMedia(SimDesktop& d) : d_(d) {}
  std::uint32_t MidiOutGetNumDevs() override;
  MidiOpenResult MidiOutOpen(std::int32_t deviceId) override;
  std::uint32_t MidiOutShortMsg(std::uint64_t handle, std::uint32_t message) override;
  std::uint32_t MidiOutClose(std::uint64_t handle) override;
  bool PlaySound(const std::string& sound, std::uint64_t module, std::uint32_t flags) override;

 private:
  SimDesktop& d_;
};

class SimEngines final : public SpeechEngines {
 public:
  explicit SimEngines(SimDesktop& d) : d_(d) {}
  std::unique_ptr<Sapi5Voice> CreateSapi5Voice() override;
  std::unique_ptr<Sapi4Control> CreateSapi4Control() override;

 private:
  SimDesktop& d_;
};

class SimRegistry final : public Registry {
 public:
  explicit SimRegistry(SimDesktop& d) : d_(d) {}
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

  // The key a handle stands for, with its full path; nullptr when the handle is not open.
  SimRegKey* Resolve(RegKey key, std::string* path = nullptr);

 private:
  SimDesktop& d_;
  struct Open {
    SimRegKey* key;
    std::string path;
  };
  std::map<RegKey, Open> open_;
  RegKey next_ = 0x1000;
};

class SimShell final : public Shell {
 public:
  explicit SimShell(SimDesktop& d) : d_(d) {}
  std::int64_t ShellExecute(Hwnd parent, const std::string& operation, const std::string& file,
                            const std::string& parameters, const std::string& directory, std::int32_t show) override;
  bool ClipboardClear() override;
  bool ClipboardSetText(const std::string& text) override;

 private:
  SimDesktop& d_;
};

class SimToolkit final : public Toolkit {
 public:
  explicit SimToolkit(SimDesktop& d) : d_(d) {}
  void SetEventSink(AppEvents* sink) override;
  void SetTimerInterval(int milliseconds) override;
  void SetTimerEnabled(bool enabled) override;
  bool TimerEnabled() override;
  void PumpMessages() override;
  void WaitForMessages(int milliseconds) override;
  std::int32_t MessageBox(const std::string& prompt, std::int32_t buttons, const std::string& title) override;
  std::string InputBox(const std::string& prompt, const std::string& title, const std::string& defaultText) override;
  void MinimizePanel() override;
  void SetMenuChecked(const std::string& control, bool checked) override;
  Hwnd PanelWindow() override;
  void EnableClickHook() override;
  std::optional<Size> ScreenSizeTwips() override;
  std::optional<Size> TwipsPerPixel() override;
  double SecondsSinceMidnight() override;
  [[noreturn]] void EndProcess() override;

 private:
  SimDesktop& d_;
};

class SimFiles final : public FileSystem {
 public:
  explicit SimFiles(SimDesktop& d) : d_(d) {}
  std::string ProgramFolder() override;
  std::string ExecutablePath() override;
  bool FileExists(const std::string& path) override;
  std::optional<std::string> ReadFile(const std::string& path) override;
  bool WriteFile(const std::string& path, const std::string& content) override;
  bool AppendFile(const std::string& path, const std::string& content) override;

 private:
  SimDesktop& d_;
};

}  // namespace orv::sim
