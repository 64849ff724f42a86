// The seam between the program and everything outside it.
//
// The program's logic (src/core, src/tones, src/speech, src/settings, src/explore,
// src/safety) talks to the outside world only through these interfaces. A backend
// implements them: src/platform/sim (the simulated desktop that drives the tests and the
// scenario runner), src/platform/win32 (the real Windows program) and src/platform/linux
// (the native Linux program); what the first two share of Windows lies in
// src/platform/windows, and what every backend may draw on (the logo) in
// src/platform/common. A backend includes no header of the program's logic, and none of
// another backend.
//
// The pointer, the keys, the mouse buttons, MIDI, the screen, files, starting at logon, links
// and the clipboard are asked for in the program's own words; each backend maps them to its
// system. How the object under the pointer is found and read is the reading service's
// (platform/reading.h); the Windows one works through the Windows system interfaces
// (platform/windows/windows_system.h), which nothing outside the Windows side uses.
//
// Rules every backend keeps:
// - Nothing here throws, except EndProcess(), which never returns.
// - A call that can fail says so in its type (std::optional, bool, or a system result code
//   where the system has one); the caller assigns only on success.
// - Text is UTF-8.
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

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Point&) const = default;
};

// --- The pointer and the keys -----------------------------------------------------------------
enum class Key { Control, Shift, LeftButton };  // Control and Shift: either key of the pair

struct KeyState {
  bool down = false;                   // held now
  bool pressedSinceLastAsked = false;  // pressed since the previous query of the same key
  bool operator==(const KeyState&) const = default;
};

class Input {
 public:
  virtual ~Input() = default;
  // Where the pointer is, in the display's pixels from the primary screen's top left
  // corner; nullopt when it cannot be told.
  virtual std::optional<Point> PointerPosition() = 0;
  // nullopt when the key's state cannot be told.
  virtual std::optional<KeyState> QueryKey(Key key) = 0;
};

// --- MIDI output and the system's sounds ------------------------------------------------------
struct MidiOpenResult {
  std::uint32_t result = 0;  // 0 = success; otherwise the system's reason
  std::uint64_t handle = 0;  // valid only on success
};

class Multimedia {
 public:
  virtual ~Multimedia() = default;
  // How many MIDI output devices the system has.
  virtual std::uint32_t MidiOutputCount() = 0;
  // Opens the system's default MIDI output (on Windows, the MIDI mapper).
  virtual MidiOpenResult OpenMidiOutput() = 0;
  // One short message: a status byte and its two data values as the program holds them,
  // which may lie outside 0 to 127 (a program number up to 255, a velocity above 127). The
  // Windows backend hands the device the three packed into one number unmasked, as the
  // program has always sent them; a synthesizer that takes bytes keeps the low seven bits of
  // each. Returns 0 when the device took it.
  virtual std::uint32_t SendMidi(std::uint64_t handle, std::uint8_t status, std::int64_t data1,
                                 std::int64_t data2) = 0;
  virtual std::uint32_t CloseMidiOutput(std::uint64_t handle) = 0;
  // Stops whatever sound the program itself plays through the system's sound call.
  virtual void StopProgramSounds() = 0;
  // Why no MIDI output can be opened, in words a user can act on, when the system knows
  // (a missing part to install); "" when it does not.
  virtual std::string MidiOutputProblem() { return ""; }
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

// --- Starting the program when the user logs on ------------------------------------------------
enum class LogonScope {
  EveryUser,  // every account of the machine (an administrator's change)
  ThisUser,   // the account the program runs in
};
// Whether a scope starts the program, as far as can be told.
enum class LogonEntry { Absent, Present, Unknown };

class StartAtLogon {
 public:
  virtual ~StartAtLogon() = default;
  // Makes the scope start this program at logon; true when the change was made.
  virtual bool Install(LogonScope scope) = 0;
  // Makes the scope no longer start it; what the scope holds afterwards.
  virtual LogonEntry Remove(LogonScope scope) = 0;
  // What the scope holds now; asked with the right to read only, which an account has
  // even where it may change nothing.
  virtual LogonEntry Installed(LogonScope scope) = 0;
  // Why the last Install of this account's own start was refused, in words for the user,
  // when the system knows more than that it was refused ("" otherwise).
  virtual std::string InstallProblem() { return ""; }
};

// --- Links and the clipboard ----------------------------------------------------------------------
class Shell {
 public:
  virtual ~Shell() = default;
  // Opens a link (a mailto: or web address) with the program the user chose for it, over
  // the control panel; true when the system took it.
  virtual bool OpenLink(const std::string& link) = 0;
  // The clipboard, held for the control panel (a clipboard held for no window refuses
  // text). false when it was refused or could not be opened.
  virtual bool ClipboardClear() = 0;
  virtual bool ClipboardSetText(const std::string& text) = 0;
};

// --- The program's own window and the toolkit ---------------------------------------------
// What the toolkit delivers to the program (on the user-interface thread, between handlers
// or inside a call that lets messages run).
enum class MouseButton { Left, Right, Middle };
// A press, a release, or the second press of a double click (the system's double-click
// time and distance decide).
enum class ButtonAction { Down, Up, Double };
struct ButtonEvent {
  MouseButton button = MouseButton::Left;
  ButtonAction action = ButtonAction::Down;
  bool operator==(const ButtonEvent&) const = default;
};

class AppEvents {
 public:
  virtual ~AppEvents() = default;
  virtual void OnTimer() = 0;                              // Timer1 ticked
  virtual void OnButtonEvent(ButtonEvent event) = 0;       // a mouse button, over any window
  virtual void OnCommand(const std::string& control) = 0;  // a menu item or button was used
  virtual void OnTerminate() = 0;                          // the window is being destroyed
};

struct Size {
  double width = 0;
  double height = 0;
};

// The standard message box's button sets, and its answers (the numbers are Windows's, which
// the scenario files and the transcripts carry).
namespace box {
inline constexpr std::int32_t kOk = 0;
inline constexpr std::int32_t kYesNoCancel = 3;
inline constexpr std::int32_t kYesNo = 4;
inline constexpr std::int32_t kAnswerOk = 1;
inline constexpr std::int32_t kAnswerCancel = 2;
inline constexpr std::int32_t kAnswerYes = 6;
inline constexpr std::int32_t kAnswerNo = 7;
}  // namespace box

// The control panel as the program describes it, for the toolkit to draw: its menus and
// buttons, each known by its control name (which OnCommand hands back when it is used),
// the picture (the program's logo) and the label. Places are in layout units, 1440 to an
// inch (15 to a pixel at 96 dots per inch), from the top left corner of the client area
// below the menu bar: left, top, width, height.
struct PanelPlace {
  std::int32_t left = 0, top = 0, width = 0, height = 0;
  bool operator==(const PanelPlace&) const = default;
};

struct PanelMenuItem {
  std::string control;   // mnuFileExit ...
  std::string caption;   // as shown, "&" before the access letter ("&&" is a literal "&")
  std::string shortcut;  // "F1", "Ctrl+M" ... or ""
  bool checked = false;  // shows a check mark at start (the program sets it afterwards)
  bool operator==(const PanelMenuItem&) const = default;
};

struct PanelMenu {
  std::string control;  // mnuFile ...
  std::string caption;  // "&File"
  std::vector<PanelMenuItem> items;
  bool operator==(const PanelMenu&) const = default;
};

struct PanelButton {
  std::string control;  // cmdSpeedUpVoice ...
  std::string caption;  // as shown
  PanelPlace place;
  bool operator==(const PanelButton&) const = default;
};

struct PanelDescription {
  std::string caption;  // the window's title
  std::int32_t clientWidth = 0;  // layout units
  std::int32_t clientHeight = 0;
  std::vector<PanelMenu> menus;      // in menu bar order
  std::vector<PanelButton> buttons;  // in tab order: the first takes the focus
  std::string buttonFont;            // the buttons' font by name ("" for the toolkit's own)
  PanelPlace picture;                // where the logo is drawn
  PanelPlace label;
  std::string labelText;
  std::string labelFont;
  bool operator==(const PanelDescription&) const = default;
};

class Toolkit {
 public:
  virtual ~Toolkit() = default;
  virtual void SetEventSink(AppEvents* sink) = 0;

  // Makes the control panel window from its description, not shown yet; its menu items,
  // shortcuts and buttons arrive as OnCommand with their control names. Called once, before
  // the program starts. false when the window cannot be made.
  virtual bool MakePanel(const PanelDescription& panel) = 0;

  // Timer1, the poll timer.
  virtual void SetTimerInterval(int milliseconds) = 0;
  virtual void SetTimerEnabled(bool enabled) = 0;
  virtual bool TimerEnabled() = 0;
  // Lets Timer1 sleep while nothing can change until the user acts: no tick comes until the
  // pointer moves, a mouse button, Ctrl or Shift is pressed or released, or a command arrives.
  // The ticks then resume at the timer's interval, the first within one interval of that
  // input. The timer stays enabled; switching it off or setting its interval ends the sleep.
  // A backend that cannot see those inputs keeps ticking.
  virtual void PauseTimerUntilInput() = 0;

  // Lets pending window messages run once (one pass of the message pump).
  virtual void PumpMessages() = 0;
  // Lets pending window messages run, waiting up to `milliseconds` for more to arrive
  // (a pass of a polling loop that must not spin: the SAPI 4 wait).
  virtual void WaitForMessages(int milliseconds) = 0;
  // The standard message box with one of the button sets above; returns its answer.
  virtual std::int32_t MessageBox(const std::string& prompt, std::int32_t buttons, const std::string& title) = 0;
  // The standard input box; "" when cancelled.
  virtual std::string InputBox(const std::string& prompt, const std::string& title,
                               const std::string& defaultText) = 0;

  virtual void MinimizePanel() = 0;
  virtual void SetMenuChecked(const std::string& control, bool checked) = 0;
  virtual Hwnd PanelWindow() = 0;
  // Switches the click hook on; mouse buttons then arrive as OnButtonEvent.
  virtual void EnableClickHook() = 0;

  // The primary screen's size in the display's pixels; an axis the system cannot measure
  // is 0. nullopt when the size cannot be asked.
  virtual std::optional<Size> ScreenSizePixels() = 0;
  // The seconds-since-midnight clock (wraps to 0 at midnight).
  virtual double SecondsSinceMidnight() = 0;

  // Ends the process at once; nothing after it runs and the teardown does not happen.
  [[noreturn]] virtual void EndProcess() = 0;

  // Claims the one place of the running program in the user's session, held until the
  // process ends. false when another copy of the program holds it.
  virtual bool ClaimOnlyInstance() = 0;
};

// --- Files -----------------------------------------------------------------------------------
// A file is named by its place and its name; the backend knows where the place is (on
// Windows the program's folder and the current directory, on Linux the XDG folders, in tests
// a temporary folder). File content is converted between UTF-8 and what the system stores
// (the single-byte code page on Windows) by the backend.
enum class Place {
  ProgramFolder,     // the program's own files: settings, run status, class lists, flags
  CurrentDirectory,  // where an earlier version kept its first-run flag
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The file's full path, as the program says or shows it to the user.
  virtual std::string PathText(Place place, const std::string& name) = 0;
  virtual bool FileExists(Place place, const std::string& name) = 0;
  virtual std::optional<std::string> ReadFile(Place place, const std::string& name) = 0;
  // Replaces the whole content. At every moment the file holds either its old or its new
  // complete content. false when it cannot be written.
  virtual bool WriteFile(Place place, const std::string& name, const std::string& content) = 0;
  // Replaces the whole content in place, without waiting for the disk: what was written
  // outlives the program's own crash, but a power cut or a full disk can leave the file
  // short. For notes that only have to outlive the program. false when it cannot be
  // written.
  virtual bool OverwriteFile(Place place, const std::string& name, const std::string& content) = 0;
  virtual bool AppendFile(Place place, const std::string& name, const std::string& content) = 0;
  // A replacement that the end of the process cut short (a kill, a power cut) leaves its
  // unfinished new content beside the file, which itself still holds its old content;
  // this removes that leftover. true when there was one.
  virtual bool RemoveUnfinishedWrite(Place place, const std::string& name) = 0;
};

// How the object under the pointer is found and read (platform/reading.h).
class ReadingService;

// Everything together, handed to the program at start.
struct Platform {
  ReadingService& reading;
  Multimedia& media;
  SpeechEngines& engines;
  StartAtLogon& logon;
  Shell& shell;
  Toolkit& toolkit;
  FileSystem& files;
  Input& input;
};

}  // namespace orv
