// The seam between the program and everything outside it.
//
// The program's logic (src/core, src/tones, src/speech, src/settings, src/explore,
// src/safety) talks to the outside world only through these interfaces. A backend
// implements them: src/platform/sim (the simulated desktop that drives the tests and the
// scenario runner) and src/platform/win32 (the real Windows program).
//
// Rules every backend keeps:
// - Nothing here throws, except EndProcess(), which never returns.
// - A call that can fail says so in its type (std::optional, bool, or a system result code
//   where the system has one); the caller assigns only on success.
// - Text is UTF-8. Buffers that travel inside window messages hold UTF-16 (the backends
//   send the wide forms of the messages); lengths and indexes that messages report are in
//   those units.
// - Everything runs on one thread. Calls that let pending messages run (PumpMessages,
//   the modal boxes) may call back into the program through AppEvents.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orv {

using Hwnd = std::uint64_t;        // window handle; 0 = none
using Pid = std::uint32_t;         // process id; 0 = none
using MenuHandle = std::uint64_t;  // menu handle (GetMenu of a child window returns its id)
using Address = std::uint64_t;     // an address inside some process
using RegKey = std::uint64_t;      // an open registry key or a predefined root

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Point&) const = default;
};

// --- Windows and input (user32) --------------------------------------------------------------
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  virtual std::optional<Point> GetCursorPos() = 0;
  // GetAsyncKeyState: bit 15 set while the key is down, bit 0 set when it was pressed
  // since the previous query of the same key.
  virtual std::optional<std::int16_t> GetAsyncKeyState(int virtualKey) = 0;
  virtual Hwnd WindowFromPoint(Point screen) = 0;
  // GetClassName with a buffer of bufferChars characters (at most bufferChars - 1 come
  // back). nullopt when the call fails (for example the window no longer exists).
  virtual std::optional<std::string> GetClassName(Hwnd window, int bufferChars) = 0;
  virtual Hwnd GetParent(Hwnd window) = 0;
  virtual Hwnd GetFirstChild(Hwnd window) = 0;  // GetWindow(window, GW_CHILD)
  virtual Hwnd FindWindow(const std::string& className, const std::string& title) = 0;
  // GetWindowText with a buffer of bufferChars characters (at most bufferChars - 1).
  virtual std::optional<std::string> GetWindowText(Hwnd window, int bufferChars) = 0;
  virtual std::optional<Point> ScreenToClient(Hwnd window, Point screen) = 0;
  // GetWindowThreadProcessId; 0 when the window does not exist.
  virtual Pid GetWindowProcessId(Hwnd window) = 0;
  // Whether the process runs as a 64-bit process (structures sent to it are laid out for
  // its bitness). nullopt when it cannot be told.
  virtual std::optional<bool> IsProcess64Bit(Pid process) = 0;
  // Sends a message and waits, bounded, for the answer (the wide form of the message).
  // nullopt when the message failed or timed out.
  virtual std::optional<std::int64_t> SendMessage(Hwnd window, std::uint32_t message,
                                                  std::uint64_t wParam, std::int64_t lParam) = 0;

  // Menus of a window (GetMenu, GetSubMenu, IsMenu, MenuItemFromPoint, GetMenuString).
  virtual MenuHandle GetMenu(Hwnd window) = 0;
  virtual MenuHandle GetSubMenu(MenuHandle menu, int position) = 0;
  virtual bool IsMenu(MenuHandle menu) = 0;
  virtual std::int32_t MenuItemFromPoint(Hwnd window, MenuHandle menu, Point screen) = 0;
  // At most maxChars characters of the item's text; flags as GetMenuString takes them.
  virtual std::optional<std::string> GetMenuString(MenuHandle menu, std::uint32_t item, int maxChars,
                                                   std::uint32_t flags) = 0;
};

// --- Memory blocks that another process's window can use -------------------------------------
enum class BlockKind {
  // Memory inside the target process: for messages whose pointers the system does not
  // copy between processes (list-view structures, the rich edit point).
  TargetProcess,
  // A buffer of the program's own: for messages the system itself copies between
  // processes (window text, edit lines, list box text). The backend never lets a message
  // write past the block's size.
  SystemCopied,
};

class CrossProcess {
 public:
  virtual ~CrossProcess() = default;
  // 0 when no block could be made.
  virtual Address AllocateBlock(std::uint32_t size, Pid process, BlockKind kind) = 0;
  // Copies bytes to / from the start of the block. false when the copy failed.
  virtual bool CopyToBlock(Address block, std::span<const std::uint8_t> bytes, Pid process) = 0;
  virtual bool CopyFromBlock(Address block, std::span<std::uint8_t> bytes, Pid process) = 0;
  virtual bool FreeBlock(Address block, Pid process) = 0;
};

// --- Accessibility (MSAA) ---------------------------------------------------------------------
// The object and child found at a point; each property read can fail on its own.
class AccessibleObject {
 public:
  virtual ~AccessibleObject() = default;
  virtual std::optional<std::string> Name() = 0;
  virtual std::optional<std::int32_t> Role() = 0;
  virtual std::optional<std::string> Description() = 0;
  virtual std::optional<std::string> Value() = 0;
};

class Accessibility {
 public:
  virtual ~Accessibility() = default;
  // AccessibleObjectFromPoint; nullptr when no object can be obtained. Releasing the
  // pointer releases the object.
  virtual std::unique_ptr<AccessibleObject> AccessibleObjectFromPoint(Point screen) = 0;
  // GetRoleText into a buffer of bufferChars characters: the text the system wrote, which
  // has at most bufferChars - 1 characters. nullopt when the call failed.
  virtual std::optional<std::string> GetRoleText(std::int32_t role, int bufferChars) = 0;
};

// --- MIDI output and the system sound call (winmm) -------------------------------------------
struct MidiOpenResult {
  std::uint32_t result = 0;  // MMRESULT; 0 = success
  std::uint64_t handle = 0;  // valid only on success
};

class Multimedia {
 public:
  virtual ~Multimedia() = default;
  virtual std::uint32_t MidiOutGetNumDevs() = 0;
  // midiOutOpen(&handle, deviceId, 0, 0, 0); deviceId -1 is the MIDI mapper.
  virtual MidiOpenResult MidiOutOpen(std::int32_t deviceId) = 0;
  // midiOutShortMsg: the message is status + 256 * data1 + 65536 * data2, unmasked.
  virtual std::uint32_t MidiOutShortMsg(std::uint64_t handle, std::uint32_t message) = 0;
  virtual std::uint32_t MidiOutClose(std::uint64_t handle) = 0;
  virtual bool PlaySound(const std::string& sound, std::uint64_t module, std::uint32_t flags) = 0;
};

// --- Speech engines ---------------------------------------------------------------------------
// The SAPI 5 voice object, member by member as the program uses it.
class Sapi5Voice {
 public:
  virtual ~Sapi5Voice() = default;
  virtual std::optional<std::int32_t> GetRate() = 0;
  // The value is converted to the property's integer type the way automation converts a
  // fractional number (round half to even); false when refused.
  virtual bool SetRate(double rate) = 0;
  virtual bool SetVolume(double volume) = 0;
  // Speak(text, flags), or Speak(text) with the engine's default flags when flags is empty.
  virtual bool Speak(const std::string& text, std::optional<std::int32_t> flags) = 0;
  virtual std::optional<std::int32_t> VoiceCount() = 0;                         // GetVoices().Count
  virtual std::optional<std::string> VoiceDescription(std::int32_t index) = 0;  // .Item(i).GetDescription()
  virtual bool SetVoice(std::int32_t index) = 0;                                // Voice = GetVoices().Item(i)
};

// The SAPI 4 speech-synthesis control, member by member.
class Sapi4Control {
 public:
  virtual ~Sapi4Control() = default;
  virtual std::optional<std::int32_t> GetSpeed() = 0;
  virtual bool SetSpeed(double speed) = 0;
  virtual bool Speak(const std::string& text) = 0;
  virtual bool AudioReset() = 0;
  virtual std::optional<std::int32_t> LastWordPosition() = 0;
  virtual std::optional<std::int32_t> Find(const std::string& description) = 0;
  virtual bool Select(std::int32_t mode) = 0;
  virtual bool SetVolumeLeft(std::int32_t volume) = 0;
  virtual bool SetVolumeRight(std::int32_t volume) = 0;
};

class SpeechEngines {
 public:
  virtual ~SpeechEngines() = default;
  // Creates the engine object by its class; nullptr when it cannot be created.
  virtual std::unique_ptr<Sapi5Voice> CreateSapi5Voice() = 0;
  virtual std::unique_ptr<Sapi4Control> CreateSapi4Control() = 0;
};

// --- Registry (advapi32 semantics; every call returns the system's result code) ------------
class Registry {
 public:
  virtual ~Registry() = default;
  virtual std::int32_t RegCreateKeyEx(RegKey root, const std::string& subKey, std::uint32_t access,
                                      RegKey* result) = 0;
  virtual std::int32_t RegOpenKeyEx(RegKey root, const std::string& subKey, std::uint32_t access,
                                    RegKey* result) = 0;
  // The data bytes exactly as they are to be stored (REG_SZ: UTF-16LE with a zero character).
  virtual std::int32_t RegSetValueEx(RegKey key, const std::string& valueName, std::uint32_t type,
                                     std::span<const std::uint8_t> data) = 0;
  virtual std::int32_t RegDeleteValue(RegKey key, const std::string& valueName) = 0;
  virtual std::int32_t RegQueryInfoKey(RegKey key, std::uint32_t* subKeys, std::uint32_t* maxSubKeyLength,
                                       std::uint32_t* maxClassLength) = 0;
  // nameChars and classChars are the buffer sizes in characters, the terminator included.
  virtual std::int32_t RegEnumKeyEx(RegKey key, std::uint32_t index, std::uint32_t nameChars,
                                    std::uint32_t classChars, std::string* name) = 0;
  virtual std::int32_t RegDeleteKey(RegKey key, const std::string& subKey) = 0;
  virtual std::int32_t RegCloseKey(RegKey key) = 0;
};

// --- Shell and clipboard -----------------------------------------------------------------------
class Shell {
 public:
  virtual ~Shell() = default;
  // ShellExecute; returns the system's result (greater than 32 on success).
  virtual std::int64_t ShellExecute(Hwnd parent, const std::string& operation, const std::string& file,
                                    const std::string& parameters, const std::string& directory,
                                    std::int32_t show) = 0;
  virtual bool ClipboardClear() = 0;
  virtual bool ClipboardSetText(const std::string& text) = 0;
};

// --- The program's own window and the toolkit ---------------------------------------------
// What the toolkit delivers to the program (on the user-interface thread, between handlers
// or inside a call that lets messages run).
class AppEvents {
 public:
  virtual ~AppEvents() = default;
  virtual void OnTimer() = 0;                                // Timer1 ticked
  virtual void OnHookMouseMessage(std::uint32_t message) = 0;  // a mouse button message, any window
  virtual void OnCommand(const std::string& control) = 0;    // a menu item or button was used
  virtual void OnTerminate() = 0;                            // the window is being destroyed
};

struct Size {
  double width = 0;
  double height = 0;
};

class Toolkit {
 public:
  virtual ~Toolkit() = default;
  virtual void SetEventSink(AppEvents* sink) = 0;

  // Timer1, the poll timer.
  virtual void SetTimerInterval(int milliseconds) = 0;
  virtual void SetTimerEnabled(bool enabled) = 0;
  virtual bool TimerEnabled() = 0;

  // Lets pending window messages run once (one pass of the message pump).
  virtual void PumpMessages() = 0;
  // Lets pending window messages run, waiting up to `milliseconds` for more to arrive
  // (a pass of a polling loop that must not spin: the SAPI 4 wait).
  virtual void WaitForMessages(int milliseconds) = 0;
  // The standard message box; returns its answer code (6 Yes, 7 No, 1 OK, 2 Cancel ...).
  virtual std::int32_t MessageBox(const std::string& prompt, std::int32_t buttons, const std::string& title) = 0;
  // The standard input box; "" when cancelled.
  virtual std::string InputBox(const std::string& prompt, const std::string& title,
                               const std::string& defaultText) = 0;

  virtual void MinimizePanel() = 0;
  virtual void SetMenuChecked(const std::string& control, bool checked) = 0;
  virtual Hwnd PanelWindow() = 0;
  // Switches the click hook on; mouse button messages then arrive as OnHookMouseMessage.
  virtual void EnableClickHook() = 0;

  // Primary screen size in twips and twips per pixel on each axis.
  virtual std::optional<Size> ScreenSizeTwips() = 0;
  virtual std::optional<Size> TwipsPerPixel() = 0;
  // The seconds-since-midnight clock (wraps to 0 at midnight).
  virtual double SecondsSinceMidnight() = 0;

  // Ends the process at once; nothing after it runs and the teardown does not happen.
  [[noreturn]] virtual void EndProcess() = 0;
};

// --- Files -----------------------------------------------------------------------------------
// Paths are as the program builds them: the program folder, "\", the name; or a bare name,
// relative to the current directory. File content is converted between UTF-8 and the
// system's single-byte code page by the backend.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual std::string ProgramFolder() = 0;   // without a trailing backslash
  virtual std::string ExecutablePath() = 0;  // full path of the running executable
  virtual bool FileExists(const std::string& path) = 0;
  virtual std::optional<std::string> ReadFile(const std::string& path) = 0;
  // Replaces the whole content. At every moment the file holds either its old or its new
  // complete content. false when it cannot be written.
  virtual bool WriteFile(const std::string& path, const std::string& content) = 0;
  virtual bool AppendFile(const std::string& path, const std::string& content) = 0;
};

// Everything together, handed to the program at start.
struct Platform {
  WindowSystem& windows;
  CrossProcess& blocks;
  Accessibility& access;
  Multimedia& media;
  SpeechEngines& engines;
  Registry& registry;
  Shell& shell;
  Toolkit& toolkit;
  FileSystem& files;
};

}  // namespace orv
