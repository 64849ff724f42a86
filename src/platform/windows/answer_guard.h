// The readers' calls into other programs, guarded against programs that answer late or
// not at all.
//
// A window still working on a message when the program stops waiting for it finishes the
// message later and writes through its pointers then; a thread that hangs answers nothing,
// accessibility calls included, until it wakes. So the first call that goes unanswered
// marks the window's thread as silent: from then on no message and no accessibility call
// goes to it (each would cost another wait, at every tick), and the blocks lent to its
// process at that moment stay lent, even once the reader lets go of them. A probe (a message
// that does nothing, sent without waiting) tells when the thread has worked through what it
// was given: then it is asked again, and what it was lent is released.
//
// An accessibility call goes through the system's accessibility code, which may send the
// window several messages for one call: one that does not come back in time leaves the
// thread's accessibility alone until the probe answers, while its messages, each with a wait
// of its own, are still sent. A message that goes unanswered silences both.
//
// The system's accessibility code trusts what a window answers to WM_GETTEXT (see
// kAccessibleTextChars), and a fault there would stop the whole program, so a window is asked
// for its text the same way before the accessibility layer is asked about it: a window whose
// answer lied is never handed to the accessibility layer again.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "platform/windows/windows_system.h"

namespace orv {

class AnswerGuard {
 public:
  explicit AnswerGuard(const WindowsSystem& backend);
  AnswerGuard(const AnswerGuard&) = delete;
  AnswerGuard& operator=(const AnswerGuard&) = delete;
  ~AnswerGuard();

  // The backend's interfaces, with the calls into other programs guarded.
  WindowSystem& windows();
  CrossProcess& blocks();
  Accessibility& access();

  // Whether the window's thread is sent messages: false from a message to it that went
  // unanswered until it has answered the probe sent then.
  bool Answering(Hwnd window);
  // Whether the window answered WM_GETTEXT with more characters than the buffer holds. A
  // window is asked once, when the pointer first comes onto it: one found lying, and one
  // found honest, is remembered (the honest ones until kMaxHonest others have been found
  // honest since; it is then asked again), so that coming back to a window the pointer has
  // visited costs its program only a short question (its text's length), which also finds a
  // thread that has stopped answering as quickly as any message does.
  bool TextAnswerLied(Hwnd window);
  // Whether the pointer position an identification reads may be used. A thread that wakes
  // works through the input it was sent while it hung, and the system may then report the
  // pointer at the places it crossed back then, over its windows and wherever it went when
  // it left them (Wine does): for the next kConfirmReadings identifications after a thread
  // woke, a point is used only when the identification before saw the same point.
  bool PointConfirmed(Point screen);
  static constexpr int kConfirmReadings = 4;
  // At the start of an identification: looks at the probes of the silent threads; those
  // that answered are asked again and what they were lent is released.
  void CheckProbes();

  // Blocks kept for silent threads, at most; past that the oldest is left to its process
  // (never released: the process may still write into it).
  static constexpr std::size_t kMaxKeptBlocks = 64;

  // Blocks the program has let go of that are kept for a silent thread.
  std::size_t KeptBlocks() const;

  // Windows found lying, and windows found honest, remembered at most (the oldest is
  // forgotten first).
  static constexpr std::size_t kMaxLiars = 64;
  static constexpr std::size_t kMaxHonest = 64;

 private:
  class Windows;
  class Blocks;
  class Access;
  class Object;

  struct Silent {
    Hwnd probeWindow = 0;
    std::uint64_t ticket = 0;
    bool accessOnly = false;  // only an accessibility call went unanswered: messages still go
  };
  struct Lent {
    BlockKind kind = BlockKind::TargetProcess;
    std::uint32_t heldFor = 0;  // the silent thread that may still use it; 0: none
    bool letGo = false;         // the reader is done with it
  };

  // The window's thread, looked up once per window per identification (a reading sends one
  // window dozens of messages).
  std::uint32_t ThreadOf(Hwnd window);
  // Whether the thread is asked: by a message, or (forAccess) by an accessibility call.
  bool IsAnswering(std::uint32_t thread, Hwnd window, bool forAccess = false);
  void Unanswered(std::uint32_t thread, Hwnd window, bool byAccess = false);
  void Wake(std::uint32_t thread);
  Address Allocate(std::uint32_t size, Pid process, BlockKind kind);
  bool Free(Address block, Pid process);

  WindowsSystem backend_;
  Hwnd lastWindow_ = 0;
  std::uint32_t lastThread_ = 0;
  std::map<std::uint32_t, Silent> silent_;  // by thread
  // Blocks allocated and not yet released, by address and process (two processes can have
  // a block at the same address).
  using BlockKey = std::pair<Address, Pid>;
  std::map<BlockKey, Lent> lent_;
  std::deque<BlockKey> keptOrder_;  // blocks let go of while held, oldest first
  std::deque<Hwnd> liars_;          // windows whose text answer lied, oldest first
  std::map<std::uint32_t, int> justWoken_;  // thread -> identifications left to confirm points
  std::optional<Point> lastPoint_;          // the point the identification before read
  std::deque<Hwnd> honest_;         // windows whose answer was sound, oldest first
  Hwnd lastAsked_ = 0;              // the window the pointer was last found over here
  std::unique_ptr<Windows> windows_;
  std::unique_ptr<Blocks> blocks_;
  std::unique_ptr<Access> access_;
};

}  // namespace orv
