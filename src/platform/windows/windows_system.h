// The Windows system interfaces the Windows reading service works through: windows and
// their messages and menus (user32), memory blocks another process's window can use, and
// the accessibility layer (MSAA). The Windows program implements them on the real system,
// the simulated desktop imitates them; nothing outside the Windows side uses them.
//
// Buffers that travel inside window messages hold UTF-16 (the backends send the wide forms
// of the messages); lengths and indexes that messages report are in those units.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/platform.h"

namespace orv {

using MenuHandle = std::uint64_t;  // menu handle (GetMenu of a child window returns its id)
using Address = std::uint64_t;     // an address inside some process

// How long a backend waits for another program: for the answer to a window message, and for
// each accessibility call (the system's accessibility calls have no limit of their own, so
// the backend makes them on a thread of its own and stops waiting after this long). A
// program that is busy, or a loaded machine, answers the accessibility layer as late as any
// message, and the call that finds the object under a point and reads its properties sends
// the window several messages (the object asked of the window and of its child, the text):
// it gets the time of two, so that slow is not taken for hung.
inline constexpr int kMessageWaitMs = 250;
inline constexpr int kAccessibleWaitMs = 2 * kMessageWaitMs;
// Accessibility calls left behind (not come back in time) at most; past this many no new
// call is made until one of them has come back.
inline constexpr int kMaxAccessibleCallsLeftBehind = 4;
// The system's accessibility code reads a window's own text (the name of the object it
// makes for a window) with WM_GETTEXT into a buffer of this many characters, and trusts the
// count the window answers: a window that answers more than the buffer holds makes it read
// past its buffer and fault.
inline constexpr int kAccessibleTextChars = 1024;

// The answer to a message sent with a time limit: its result, or none when the message was
// refused (no such window, arguments that cannot be passed) or not answered in time. A
// window that did not answer in time may still be working on the message and write through
// its pointers later: TimedOut() tells that case from a refusal.
class MessageAnswer : public std::optional<std::int64_t> {
 public:
  using std::optional<std::int64_t>::optional;
  MessageAnswer(std::optional<std::int64_t> result) : std::optional<std::int64_t>(result) {}
  static MessageAnswer NotInTime() {
    MessageAnswer a;
    a.timedOut_ = true;
    return a;
  }
  bool TimedOut() const { return timedOut_; }

 private:
  bool timedOut_ = false;
};

// --- Windows and input (user32) --------------------------------------------------------------
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  virtual Hwnd WindowFromPoint(Point screen) = 0;
  // GetClassName with a buffer of bufferChars characters (at most bufferChars - 1 come
  // back). nullopt when the call fails (for example the window no longer exists).
  virtual std::optional<std::string> GetClassName(Hwnd window, int bufferChars) = 0;
  virtual Hwnd GetParent(Hwnd window) = 0;
  virtual Hwnd GetFirstChild(Hwnd window) = 0;  // GetWindow(window, GW_CHILD)
  virtual Hwnd FindWindow(const std::string& className, const std::string& title) = 0;
  // FindWindowEx: the next window after `after` (0: from the first) among the children of
  // `parent` (0: the top-level windows), from the top of the z order down, whose class is
  // `className`, whatever its title. 0 when there is none.
  virtual Hwnd FindWindowEx(Hwnd parent, Hwnd after, const std::string& className) = 0;
  // GetWindowText with a buffer of bufferChars characters (at most bufferChars - 1).
  virtual std::optional<std::string> GetWindowText(Hwnd window, int bufferChars) = 0;
  // A screen point (in the display's pixels, which the program counts) in the window's
  // client coordinates as the window's own program counts them: a program not aware of
  // the display's scaling, or aware only of the system's, counts larger pixels. Every point
  // sent to another program's window goes through this.
  virtual std::optional<Point> ScreenToWindowClient(Hwnd window, Point screen) = 0;
  // GetWindowThreadProcessId; 0 when the window does not exist.
  virtual Pid GetWindowProcessId(Hwnd window) = 0;
  // The window's style bits (GetWindowLong with GWL_STYLE); nullopt when the window does
  // not exist.
  virtual std::optional<std::uint32_t> GetWindowStyle(Hwnd window) = 0;
  // Whether the process runs as a 64-bit process (structures sent to it are laid out for
  // its bitness). nullopt when it cannot be told.
  virtual std::optional<bool> IsProcess64Bit(Pid process) = 0;
  // The thread that made the window (GetWindowThreadProcessId); 0 when the window does not
  // exist. Every window of a thread answers, or hangs, with it.
  virtual std::uint32_t GetWindowThreadId(Hwnd window) = 0;
  // Sends a message and waits, for at most kMessageWaitMs, for the answer (the wide form of
  // the message).
  virtual MessageAnswer SendMessage(Hwnd window, std::uint32_t message, std::uint64_t wParam,
                                    std::int64_t lParam) = 0;
  // Sends a window a message that does nothing (WM_NULL) without waiting for it; its answer
  // comes back by itself once the window's thread has worked through every message sent to
  // it before. Returns a ticket for ProbeAnswered, 0 when nothing could be sent.
  virtual std::uint64_t SendProbe(Hwnd window) = 0;
  // Whether the answer to that probe has come back; a ticket is forgotten once it has been
  // reported answered.
  virtual bool ProbeAnswered(std::uint64_t ticket) = 0;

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
// Every call below that goes to another program waits for at most kAccessibleWaitMs. A call
// that did not come back in time is left to finish by itself: what it brings back then is
// released, never handed to the program.

// The object and child found at a point; each property read can fail on its own.
class AccessibleObject {
 public:
  virtual ~AccessibleObject() = default;
  virtual std::optional<std::string> Name() = 0;
  virtual std::optional<std::int32_t> Role() = 0;
  virtual std::optional<std::string> Description() = 0;
  virtual std::optional<std::string> Value() = 0;
  // The state bits (STATE_SYSTEM_...); nullopt where the object tells none.
  virtual std::optional<std::int32_t> State() { return std::nullopt; }
  // A read did not come back in time; every later read fails at once.
  virtual bool TimedOut() const = 0;
};

// What AccessibleObjectFromPoint found.
struct AccessibleAtPoint {
  std::unique_ptr<AccessibleObject> object;  // nullptr when no object was obtained
  bool timedOut = false;                     // the program under the point did not answer in time
  // No call was made: every worker is left behind with a call that has not come back. This
  // says nothing about the program under the point.
  bool noWorker = false;
};

class Accessibility {
 public:
  virtual ~Accessibility() = default;
  // AccessibleObjectFromPoint. Releasing the object pointer releases the object.
  virtual AccessibleAtPoint AccessibleObjectFromPoint(Point screen) = 0;
  // GetRoleText into a buffer of bufferChars characters: the text the system wrote, which
  // has at most bufferChars - 1 characters. nullopt when the call failed.
  virtual std::optional<std::string> GetRoleText(std::int32_t role, int bufferChars) = 0;
};

// The three together, as a backend hands them to the Windows reading service.
struct WindowsSystem {
  WindowSystem& windows;
  CrossProcess& blocks;
  Accessibility& access;
};

}  // namespace orv
