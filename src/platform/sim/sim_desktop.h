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

#include "platform/platform.h"

namespace orv::sim {

using Json = nlohmann::ordered_json;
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
  std::set<std::string> failing;  // "name", "role", "description", "value"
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
  // Called when the scenario's timeline changes the control ("update" events).
  virtual void Update(SimDesktop&, SimWindow&, const Json& /*change*/) {}
};

using ControlFactory = std::function<std::shared_ptr<SimControl>(const Json& desc)>;
// Registers a control kind for scenarios ({"control": {"kind": NAME, ...}}).
void RegisterControlKind(const std::string& kind, ControlFactory factory);
std::shared_ptr<SimControl> MakeControl(const Json& desc);  // nullptr for an unknown kind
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

struct SimWindow {
  Hwnd hwnd = 0;
  std::string id;  // the scenario's name for it
  std::string className;
  std::string text;
  Rect rect;  // screen rectangle
  Hwnd parent = 0;
  Pid pid = 0;
  bool visible = true;
  std::vector<Hwnd> children;  // in creation order; later ones lie on top
  std::shared_ptr<SimControl> control;
  std::optional<SimAccessible> accessible;  // whole-window object
  bool noAccessible = false;                // AccessibleObjectFromPoint finds nothing here
  // Parts with objects of their own, in client coordinates.
  std::vector<std::pair<Rect, SimAccessible>> accessibleParts;
  MenuHandle menu = 0;         // GetMenu: a menu handle, or a child's control id
  std::int64_t vanishAfterCalls = -1;  // vanish after this many more calls naming it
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

class SimDesktop {
 public:
  SimDesktop(SimFolders folders, SimPersistent& persistent);
  ~SimDesktop();
  SimDesktop(const SimDesktop&) = delete;
  SimDesktop& operator=(const SimDesktop&) = delete;

  Platform& platform() { return *platform_; }

  // --- clock ---
  Micros now() const { return now_; }
  void Advance(Micros by) { now_ += by; }
  double startTimeOfDay = 12 * 3600.0;  // seconds since midnight at virtual time 0
  Micros clockReadCost = 100;           // each read of the seconds clock takes this long
  Micros pumpCost = 1000;               // each pass of the message pump takes this long

  // --- transcript ---
  std::vector<Json> transcript;
  bool recordTicks = false;
  int runIndex = 0;
  void Record(Json event);  // stamps "t" (milliseconds) and appends
  // Events of one kind, in order.
  std::vector<Json> Events(const std::string& ev) const;

  // --- screen ---
  std::int32_t screenWidth = 800, screenHeight = 600;
  double twipsPerPixel = 15;
  bool screenQueryFails = false;

  // --- pointer and keys ---
  void MovePointer(Micros at, Point to);                  // jump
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

  // --- process memory ---
  std::map<Address, SimBlock> blocks;
  Address nextAddress = 0x10000000;
  // For controls: the bytes a message's pointer argument reaches, or nullptr when that
  // address is not readable from the target (a marshalled message needs a buffer of the
  // caller's own; any other message needs memory inside the target process).
  std::vector<std::uint8_t>* MessageBuffer(const SimWindow& target, Address address, bool systemCopied);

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

  // --- MIDI ---
  std::uint32_t midiDevices = 1;
  std::uint32_t midiOpenResult = 0;  // a non-zero MMRESULT makes every open fail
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
  std::set<std::string> registryDeniedRoots;  // root names whose keys cannot be created/opened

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
  bool panelMinimized = false;
  int modalDepth = 0;
  int handlerDepth = 0;  // > 0 while the program runs an event handler
  std::optional<Micros> killAt;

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

  struct PointerSegment {
    Micros t0, t1;
    Point p0, p1;
  };
  std::vector<PointerSegment> pointer_;
  std::map<int, std::vector<std::pair<Micros, bool>>> keys_;
  std::map<int, Micros> lastKeyQuery_;
  std::vector<Scheduled> scheduled_;
  std::uint64_t seq_ = 0;
  Micros now_ = 0;
  Hwnd nextHwnd_ = 0x10010;

  friend class SimWindows;
  friend class SimToolkit;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<Platform> platform_;

 public:
  std::optional<std::int16_t> QueryKey(int vk);  // GetAsyncKeyState semantics
};

// Mouse button name to its virtual key.
int ButtonKey(const std::string& button);

}  // namespace orv::sim
