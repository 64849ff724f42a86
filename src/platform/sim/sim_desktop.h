// The simulated desktop: a complete stand-in for the world outside the program.
//
// It keeps a virtual clock, the pointer and key timelines, windows with their classes,
// texts, rectangles, parents and owning processes, the memory of simulated processes, a
// recording MIDI device, recording speech engines, scripted dialog answers, a registry, a
// clipboard, a shell recorder and real files in folders given per run. Everything the
// program does that a user could observe is appended to one ordered transcript.
//
// Time only moves when the program waits: a pump, a modal box, a synchronous speech call,
// a clock read (the busy-wait loops read the clock), or the top-level loop waiting for the
// next event. Timer ticks are delivered only from the top-level loop or inside a pump or a
// modal box, and only while the timer is enabled, so re-entrancy happens exactly where it
// happens on Windows.
//
// The timer sleeps when the program asks it to (PauseTimerUntilInput, once the click hook is
// on): its ticks are neither delivered nor recorded until an input that the Windows program's
// hooks would see (the pointer standing elsewhere than when the program last read it; a
// press or release of Ctrl, Shift or a mouse button after the program last asked for that
// key; a hook message) or a command. The timer keeps its cadence meanwhile, so the first
// tick after a wake-up comes where the running timer would have ticked. (The Windows program
// ticks at the wake-up itself, which can only be sooner; it also wakes for any other key and
// stays awake for a second after it, and looks every 2 s while it sleeps, for a pointer moved
// by another program, which nothing here does.)
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/windows/windows_system.h"
#include "platform/sim/scenario_fields.h"

namespace orv {
class Registry;
namespace windows {
class RegistryStartAtLogon;
}
}  // namespace orv

namespace orv::sim {

using Micros = std::int64_t;

// Thrown by EndProcess (and by a scheduled kill) to unwind the program to the runner.
struct ProcessEnded {
  std::string reason;
};

struct Rect {
  std::int32_t left = 0, top = 0, width = 0, height = 0;
  bool Contains(Point p) const {
    return p.x >= left && p.y >= top && p.x < left + width && p.y < top + height;
  }
};

class SimDesktop;
struct SimWindow;

// Accessible object properties. A property listed in `failing` fails when read.
struct SimAccessible {
  std::optional<std::string> name;
  std::optional<std::int32_t> role;
  std::optional<std::string> description;
  std::optional<std::string> value;
  std::optional<std::int32_t> state;  // the state bits (STATE_SYSTEM_...)
  std::set<std::string> failing;  // "name", "role", "description", "value", "state"
};

// A control's behaviour: answers the messages sent to its window. Controls are registered
// by kind name (see RegisterControlKind) and built from the scenario's "control" object.
class SimControl {
 public:
  virtual ~SimControl() = default;
  // nullopt: not handled here; the desktop's default handling applies.
  virtual std::optional<std::int64_t> OnMessage(SimDesktop& desk, SimWindow& window, std::uint32_t message,
                                                std::uint64_t wParam, std::int64_t lParam) = 0;
  // The accessible object the control shows at a client point; nullopt: use the window's.
  virtual std::optional<SimAccessible> AccessibleAt(SimDesktop&, SimWindow&, Point /*client*/) {
    return std::nullopt;
  }
  // The left button came up over the control after going down (a click on it).
  virtual void Clicked(SimDesktop&, SimWindow&) {}
  // Called when the scenario's timeline changes the control ("update" events).
  virtual void Update(SimDesktop&, SimWindow&, const Json& /*change*/) {}
  // Reads a change as Update will, when the timeline is scheduled, so that a wrong one
  // stops the scenario (ScenarioError) before anything runs.
  virtual void CheckUpdate(const Field& /*change*/) const {}
  // Whether a message fails before the control sees it (the window did not answer in time,
  // or refused it): SendMessage then fails.
  virtual bool Refuses(SimDesktop&, SimWindow&, std::uint32_t /*message*/) { return false; }
};

// Builds a control from its description; a wrong field throws ScenarioError.
using ControlFactory = std::function<std::shared_ptr<SimControl>(const Field& desc)>;
// Registers a control kind for scenarios ({"control": {"kind": NAME, ...}}).
void RegisterControlKind(const std::string& kind, ControlFactory factory);
std::shared_ptr<SimControl> MakeControl(const Field& desc);  // nullptr for an unknown kind
std::shared_ptr<SimControl> MakeControl(const Json& desc);

// What a scripted control answers: the result of each message sent to it, in turn
// (nullopt: the message fails), and the bytes it writes into the memory a message's
// pointer reaches. A hostile or broken program answers whatever it likes; the system still
// keeps what it writes inside the memory it was given.
class ControlScript {
 public:
  virtual ~ControlScript() = default;
  virtual std::optional<std::int64_t> Answer(std::uint32_t message) = 0;
  virtual void Fill(std::span<std::uint8_t> memory) = 0;
};
std::shared_ptr<SimControl> MakeScriptedControl(std::shared_ptr<ControlScript> script);
// Registers the control kinds the simulated desktop knows (sim_controls.cpp); called once
// by MakeControl, so that no registration depends on static initialisation order.
void RegisterBuiltinControls();

// One menu of a window: items laid out on screen while the menu is showing.
struct SimMenuItem {
  std::string text;  // "" for a separator
  Rect rect;         // screen rectangle while shown
};
struct SimMenu {
  MenuHandle handle = 0;
  std::string id;  // the scenario's name for it
  std::vector<SimMenuItem> items;
  std::vector<MenuHandle> subMenus;  // by position; 0 where an item has none
};

// How a window's program counts pixels on a scaled display. A program aware of each
// monitor's scaling counts the display's own pixels; one aware only of the system's scaling
// counts pixels of that scale; one not aware of scaling counts pixels of 100 %, which the
// system stretches (and every point it is handed must be in its pixels).
enum class DpiAwareness { PerMonitor, System, Unaware };

struct SimWindow {
  Hwnd hwnd = 0;
  std::string id;  // the scenario's name for it
  std::string className;
  std::string text;
  Rect rect;  // screen rectangle
  Hwnd parent = 0;
  Pid pid = 0;
  std::uint32_t style = 0;  // the style bits the window was created with (ES_MULTILINE ...)
  bool visible = true;
  std::vector<Hwnd> children;  // in creation order; later ones lie on top
  std::shared_ptr<SimControl> control;
  std::optional<SimAccessible> accessible;  // whole-window object
  bool noAccessible = false;                // AccessibleObjectFromPoint finds nothing here
  // Parts with objects of their own, in client coordinates.
  std::vector<std::pair<Rect, SimAccessible>> accessibleParts;
  MenuHandle menu = 0;         // GetMenu: a menu handle, or a child's control id
  MenuHandle shownMenu = 0;    // MN_GETHMENU: the menu an open pop-up menu's window shows
  // What WM_GETTEXTLENGTH answers instead of the text's length (a program that reports a
  // garbage length).
  std::optional<std::int64_t> reportedTextLength;
  // What WM_GETTEXT answers instead of the count of characters it copied (a program whose
  // answer lies: the system's accessibility code, which trusts it, faults on it).
  std::optional<std::int64_t> textAnswer;
  std::int64_t vanishAfterCalls = -1;  // vanish after this many more calls naming it
  // Messages that fail here, as a message does whose answer never comes in time.
  std::set<std::uint32_t> failingMessages;
  DpiAwareness dpiAwareness = DpiAwareness::PerMonitor;
  // The thread of its process that made it (1, the main thread, unless the scenario says).
  std::uint32_t thread = 1;
  // How long its thread works on each message sent to it, and on each accessibility call
  // (0: at once); limited to the messages listed in slowMessages when there are any.
  std::int64_t answerMicros = 0;
  std::set<std::uint32_t> slowMessages;
  // What a message (or, with 0, an accessibility call) costs its thread.
  std::int64_t AnswerCost(std::uint32_t message) const {
    if (!slowMessages.empty() && !slowMessages.count(message)) return 0;
    return answerMicros;
  }
};

// A thread of another program, as far as those who send it messages can tell: it takes up
// one message at a time, and while it hangs it takes up none.
struct SimThread {
  std::vector<std::pair<std::int64_t, std::int64_t>> hangs;  // [from, until) in virtual time
  std::int64_t busyUntil = 0;  // works on messages it has taken up until then
};

// A message whose sender gave up waiting, taken up by the window later.
struct SimLateMessage {
  std::int64_t at = 0;
  Hwnd window = 0;
  std::uint32_t message = 0;
  std::uint64_t wParam = 0;
  std::int64_t lParam = 0;
};

struct SimProcess {
  Pid pid = 0;
  bool is64 = true;
  std::string name;
};

struct SimBlock {
  Pid owner = 0;        // process whose memory holds it
  Pid target = 0;       // process named when it was made
  BlockKind kind = BlockKind::TargetProcess;
  std::vector<std::uint8_t> bytes;
};

// Speech engine configuration and state.
struct SimVoice {
  std::string description;
};
struct SimSapi4Mode {
  std::int32_t id = 0;
  std::string description;  // "Mfg=Microsoft;Gender=1;Name=Mary"
  std::optional<std::int32_t> speed;  // speed taken on when selected
};
struct SimEngineConfig {
  bool present = false;
  bool createFails = false;
  std::set<std::string> failing;  // member names that fail, e.g. "Rate", "Speak", "Voice"
};

struct SimDialogAnswer {
  std::string kind;        // "msgbox" or "inputbox"
  std::int32_t code = 0;   // message box answer
  std::string text;        // input box text ("" when cancelled)
  bool cancel = false;
  Micros after = 0;        // how long the box stays open
  std::string expect;      // substring the prompt must contain ("" = any)
};

// A registry key of the simulated registry.
struct SimRegValue {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
};
struct SimRegKey {
  std::string name;  // as created (the registry keeps the case of the first creation)
  std::map<std::string, SimRegValue> values;               // by lower-case name
  std::map<std::string, std::unique_ptr<SimRegKey>> subKeys;  // by lower-case name
  std::map<std::string, std::string> valueNames;           // lower-case -> as written
};

// What persists from one run to the next within a scenario: the registry (files persist on
// disk by themselves).
struct SimPersistent {
  std::map<std::uint64_t, std::unique_ptr<SimRegKey>> registryRoots;
};

struct SimFolders {
  std::string programFolder = "C:\\Program Files\\Orvella";  // as the program sees it
  std::filesystem::path programDir;                           // the real folder behind it
  std::string currentDirectory = "C:\\Users\\user";
  std::filesystem::path currentDir;
  bool currentDirReadOnly = false;
  std::string executableName = "Orvella.exe";
};

// Where every simulated desktop appends its transcript when it ends, for comparing whole runs
// before and after a change (set by the test program from ORVELLA_TRANSCRIPT_DIR and the
// running test's name; empty: nothing is written).
inline std::string transcriptDumpFile;

// The name the system gives a window's default object: its text without the mnemonic
// marks ("&&" stands for one "&").
std::string StripMnemonics(const std::string& text);

class SimDesktop {
 public:
  SimDesktop(SimFolders folders, SimPersistent& persistent);
  ~SimDesktop();
  SimDesktop(const SimDesktop&) = delete;
  SimDesktop& operator=(const SimDesktop&) = delete;

  Platform& platform() { return *platform_; }
  // Another reading service in place of the one over the simulated windows, for a program
  // made after this call.
  void UseReading(ReadingService& reading);
  // The Windows system interfaces this desktop imitates, under the reading service.
  WindowsSystem windowsSystem();
  // The simulated registry, and the Windows program's start at logon written through it.
  Registry& registry();
  windows::RegistryStartAtLogon& logon();

  // --- clock ---
  Micros now() const { return now_; }
  void Advance(Micros by) { now_ += by; }
  double startTimeOfDay = 12 * 3600.0;  // seconds since midnight at virtual time 0
  // Each read of the seconds clock takes this long, in microseconds; fractions add up over
  // reads (0.4 is a current processor, whose 1,000,000 busy-wait passes take 0.4 s).
  double clockReadCost = 100;
  double clockReadCarry = 0;  // the part of a microsecond not yet passed
  Micros pumpCost = 1000;               // each pass of the message pump takes this long

  // --- transcript ---
  std::vector<Json> transcript;
  bool recordTicks = false;
  int runIndex = 0;
  void Record(Json event);  // stamps "t" (milliseconds) and appends
  // Events of one kind, in order.
  std::vector<Json> Events(const std::string& ev) const;

  // --- screen ---
  // The screen as a scenario's "screen" object describes it (size, logical units, scaling).
  void ConfigureScreen(const Field& screen);
  std::int32_t screenWidth = 800, screenHeight = 600;
  double twipsPerPixel = 15;
  bool screenQueryFails = false;
  // Display scaling: the monitor's scale (1.5 at 150 %) and the scale the system started
  // with, which system-aware programs keep (0: the monitor's). The screen, the pointer and
  // window rectangles are in the display's own pixels, as the program (aware of each
  // monitor's scaling) sees them.
  double displayScale = 1.0;
  double systemScale = 0.0;
  // The display's pixels per pixel of the window's own.
  double WindowScale(const SimWindow& w) const;
  // A client point in the display's pixels, in the window's own pixels (the pixel of the
  // window's that the display's pixel shows).
  Point ToWindowPixels(const SimWindow& w, Point client) const;
  // The window's client area in its own pixels.
  Rect OwnClientRect(const SimWindow& w) const;

  // --- pointer and keys ---
  void MovePointer(Micros at, Point to);                  // jump
  // Another program puts the pointer there (SetCursorPos, as a screen reader's mouse
  // routing does): no hook hears of it.
  void SetCursorByProgram(Micros at, Point to);
  void PathPointer(Micros at, Point to, Micros duration);  // straight line from where it is then
  Point PointerAt(Micros t) const;
  void KeyDown(Micros at, int vk);
  void KeyUp(Micros at, int vk);
  bool KeyIsDown(int vk, Micros t) const;
  // A click of "left", "right" or "middle": button messages to the hook and the button's
  // key state. A double click is two presses 120 ms apart, the second reported as a
  // double-click message.
  void Click(Micros at, const std::string& button, bool doubleClick, Micros hold = 60);
  void ButtonDown(Micros at, const std::string& button);
  void ButtonUp(Micros at, const std::string& button);

  // --- windows ---
  Hwnd AddWindow(SimWindow w);  // assigns the handle; w.parent may be 0 (top level)
  SimWindow* Window(Hwnd h);    // nullptr when it does not exist (or vanished)
  SimWindow* WindowById(const std::string& id);
  void RemoveWindow(Hwnd h);    // with its children
  // Counts a call naming the window; makes it vanish when its budget runs out. Returns the
  // window when it still exists.
  SimWindow* Touch(Hwnd h);
  std::map<Hwnd, SimWindow> windows;
  std::vector<Hwnd> topLevel;  // bottom to top
  Pid programPid = 1000;
  Hwnd panel = 0;              // the program's own control panel window
  std::map<Pid, SimProcess> processes;
  Hwnd WindowAt(Point p);
  // The buffers the program handed to GetWindowText, in characters: how many, their sum
  // and the largest (the program makes each one before the call fills it).
  struct TextBuffers {
    std::int64_t count = 0, chars = 0, largest = 0;
  } textBuffers;

  // --- process memory ---
  std::map<Address, SimBlock> blocks;
  Address nextAddress = 0x10000000;
  // Blocks released by the program, by address (addresses are never given out again), with
  // their size: a window that uses one afterwards is caught ("released_block_used").
  std::map<Address, std::size_t> releasedBlocks;
  // For controls: the bytes a message's pointer argument reaches, or nullptr when that
  // address is not readable from the target (a marshalled message needs a buffer of the
  // caller's own; any other message needs memory inside the target process).
  std::vector<std::uint8_t>* MessageBuffer(const SimWindow& target, Address address, bool systemCopied);

  // --- threads that answer late or hang ---
  // How long a backend waits for a message's answer and for an accessibility call, and how
  // long a thread must have taken no message for the system to call it hung (a message to
  // it then fails at once: SMTO_ABORTIFHUNG).
  static constexpr Micros kMessageWait = kMessageWaitMs * 1000;
  static constexpr Micros kAccessibleWait = kAccessibleWaitMs * 1000;
  static constexpr Micros kHungAfter = 5000 * 1000;
  std::map<std::uint64_t, SimThread> threads;
  std::uint64_t ThreadOf(const SimWindow& w) const { return static_cast<std::uint64_t>(w.pid) * 100 + w.thread; }
  // The thread hangs for `duration` from `at`.
  void Hang(Hwnd window, Micros at, Micros duration);
  // As Wine does when a thread that hung wakes: it works through the pointer input it was
  // sent meanwhile, and the pointer is reported, for a few milliseconds, at each place it
  // was moved to over the thread's windows during the hang, and where it went each time it
  // left them (over another program), then where it really is. Call
  // once the moves of the timeline are scheduled.
  void ReplayMovesOnWake(Hwnd window, Micros from, Micros until);
  static constexpr Micros kReplayDelay = 10 * 1000, kReplayStep = 5 * 1000;
  // The first moment from t on at which the thread takes up a new message.
  Micros FreeAt(std::uint64_t thread, Micros t) const;
  // How long the thread has taken no message at t (0 while it is not hung).
  Micros HungFor(std::uint64_t thread, Micros t) const;
  // Messages the windows take up after their senders gave up, in time order; run (as the
  // windows would have worked on them) before anything the program does after that time.
  std::vector<SimLateMessage> lateMessages;
  void RunLateMessages();
  // Probes sent (WM_NULL without waiting): ticket -> when the answer comes back.
  std::map<std::uint64_t, Micros> probes;
  std::uint64_t nextProbe = 1;
  // A message as the window's thread works on it.
  std::optional<std::int64_t> Process(SimWindow& w, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);

  // --- menus ---
  std::map<MenuHandle, SimMenu> menus;
  MenuHandle nextMenu = 0x20000;
  MenuHandle AddMenu(SimMenu menu);  // assigns the handle
  std::set<MenuHandle> showingMenus;  // menus currently open on screen
  MenuHandle MenuById(const std::string& id) const;  // 0 when there is none

  // --- accessibility ---
  // Role texts that replace or add to those of an English system (a localised system, a
  // role the system does not know).
  std::map<std::int32_t, std::string> roleTexts;
  int accessibleObjectsAlive = 0;  // objects handed out and not yet released
  // When each accessibility call the backend stopped waiting for comes back (its worker is
  // left behind until then); at kMaxAccessibleCallsLeftBehind no new call is made.
  std::vector<Micros> accessibleCallsLeftBehind;

  // --- MIDI ---
  std::uint32_t midiDevices = 1;
  std::uint32_t midiOpenResult = 0;  // a non-zero MMRESULT makes every open fail
  std::string midiProblem;           // why, as a system that knows would tell it ("" unknown)
  std::set<std::uint64_t> openMidiHandles;
  std::uint64_t nextMidiHandle = 0x5000;

  // --- speech ---
  SimEngineConfig sapi5;
  SimEngineConfig sapi4;
  std::vector<SimVoice> sapi5Voices;
  std::vector<SimSapi4Mode> sapi4Modes;
  std::int32_t sapi4InitialSpeed = 170;
  // "normal": LastWordPosition runs with time and is 0 when done; "stall": it stops moving
  // after the first word; "end": when done it reports the text length instead of 0.
  std::string sapi4PositionMode = "normal";
  // Speaking time in milliseconds per character at the engine's speed (see docs).
  static double Sapi5MsPerChar(std::int32_t rate);
  static double Sapi4MsPerChar(std::int32_t speed);

  // --- dialogs ---
  std::deque<SimDialogAnswer> dialogAnswers;

  // --- registry, clipboard ---
  SimPersistent& persistent;
  std::string clipboard;
  bool clipboardBusy = false;  // another program holds the clipboard open
  std::set<std::string> registryDeniedRoots;  // root names whose keys cannot be created/opened
  // Root names whose keys this account may only read, as HKEY_LOCAL_MACHINE for an account
  // without administrator rights: opening for any change is refused.
  std::set<std::string> registryReadOnlyRoots;

  // --- files ---
  SimFolders folders;
  // The real path behind a program path; nullopt when it lies outside the known folders.
  std::optional<std::filesystem::path> RealPath(const std::string& path) const;
  bool IsReadOnly(const std::string& path) const;
  // File names (lower case, without folder) whose whole-file writes fail part-way, as on a
  // full disk: the new content never replaces the old.
  std::set<std::string> failingWrites;

  // --- timer and event delivery ---
  AppEvents* sink = nullptr;
  bool timerEnabled = false;
  int timerIntervalMs = 0;
  Micros timerDue = 0;
  bool clickHookOn = false;
  // Another copy of the program already runs in the session (it holds the one place).
  bool anotherInstanceRunning = false;
  // The timer sleeps until an input wakes it (see the top of this file).
  bool timerPaused = false;
  Micros timerPausedAt = 0;
  // false: the program's requests to let the timer sleep are ignored and every tick is
  // delivered, as before the timer could sleep (for showing that sleeping changes nothing).
  bool timerCanSleep = true;
  // The first moment after the timer went to sleep at which an input that wakes it arrives;
  // nullopt when none is scheduled.
  std::optional<Micros> NextWake() const;
  static constexpr Micros kSleepCheckMicros = 2'000'000;
  // Where no cursor move is announced, the program's own look at the pointer while its
  // timer sleeps, as often as the Windows program's (kQuickLookMs).
  static constexpr Micros kQuickLookMicros = 50'000;
  // As under Wine: no hook hears a move that ends over a window whose thread hangs (the
  // thread takes no X events), and the system announces no cursor move to accessibility
  // clients. Elsewhere (Windows) the hooks hear every move but another program's, and
  // every move, another program's too, is announced.
  bool wineInput = false;
  void WakeTimer() { timerPaused = false; }
  bool panelMinimized = false;
  std::optional<PanelDescription> panelDescription;  // what the program asked the panel to be
  int modalDepth = 0;
  int handlerDepth = 0;  // > 0 while the program runs an event handler
  std::optional<Micros> killAt;
  // The process is killed in the middle of the nth whole-file write of a file (lower-case
  // name): part of the new content lies beside the file, the file keeps its old content.
  struct WriteKill {
    std::string file;
    int nth = 1;
  };
  std::optional<WriteKill> killDuringWrite;

  // Scheduled deliveries: hook messages, commands, window changes, the end.
  struct Scheduled {
    Micros at = 0;
    std::uint64_t seq = 0;
    std::string what;  // "hook", "command", "close", "vanish", "update", "text"
    std::uint32_t message = 0;
    std::string name;
    Json data;
  };
  void Schedule(Scheduled s);
  // Delivers everything due now; commands only outside modal boxes.
  void DeliverDue();
  // The top-level loop: runs until `until` (or until the process ends, which throws).
  void RunUntil(Micros until);
  // A modal wait: time moves to `until` while ticks and hook messages are delivered.
  void ModalWait(Micros until);

 private:
  void Deliver(const Scheduled& s);
  std::optional<Micros> NextEventTime() const;
  void DeliverTick();
  // The first moment after `since` at which the pointer stands elsewhere than at `since`.
  std::optional<Micros> NextPointerMove(Micros since) const;

  struct PointerSegment {
    Micros t0, t1;
    Point p0, p1;
    bool byProgram = false;  // put there by another program
  };
  // Whether the hooks hear the move that has the pointer elsewhere at t.
  bool HooksHear(Micros t) const;
  std::vector<PointerSegment> pointer_;
  std::map<int, std::vector<std::pair<Micros, bool>>> keys_;
  std::map<int, Micros> lastKeyQuery_;
  std::optional<Micros> lastPointerQuery_;
  std::vector<Scheduled> scheduled_;
  std::uint64_t seq_ = 0;
  Micros now_ = 0;
  // While a window works on a message its sender gave up on: a buffer the system copies
  // back goes nowhere then (the window writes into this scratch copy).
  bool late_ = false;
  std::vector<std::uint8_t> scratch_;
  Hwnd nextHwnd_ = 0x10010;

  friend class SimWindows;
  friend class SimToolkit;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<Platform> platform_;

 public:
  std::optional<std::int16_t> QueryKey(int vk);  // GetAsyncKeyState semantics
  Point QueryPointer();                          // GetCursorPos
};

// Mouse button name to its virtual key.
int ButtonKey(const std::string& button);
// One of the program's keys as the simulated keyboard's code (the desktop imitates Windows'
// virtual keys, and its scenarios and transcripts carry them).
int KeyCodeOf(Key key);
// Whether any mouse button is held at the time.
bool AnyButtonDown(const SimDesktop& desk, Micros t);
// The button event a click hook's message (in a transcript) stands for.
std::optional<ButtonEvent> HookButtonEvent(std::uint32_t message);

}  // namespace orv::sim
