#include "platform/windows/answer_guard.h"

#include <algorithm>

#include "platform/windows/transfer.h"
#include "platform/windows/win_constants.h"

namespace orv {

// --- the window system: messages to silent threads are not sent -----------------------------

class AnswerGuard::Windows final : public WindowSystem {
 public:
  Windows(AnswerGuard& g, WindowSystem& w) : g_(g), w_(w) {}
  Hwnd WindowFromPoint(Point p) override { return w_.WindowFromPoint(p); }
  std::optional<std::string> GetClassName(Hwnd h, int n) override { return w_.GetClassName(h, n); }
  Hwnd GetParent(Hwnd h) override { return w_.GetParent(h); }
  Hwnd GetFirstChild(Hwnd h) override { return w_.GetFirstChild(h); }
  Hwnd FindWindow(const std::string& c, const std::string& t) override { return w_.FindWindow(c, t); }
  Hwnd FindWindowEx(Hwnd parent, Hwnd after, const std::string& c) override { return w_.FindWindowEx(parent, after, c); }
  std::optional<std::string> GetWindowText(Hwnd h, int n) override { return w_.GetWindowText(h, n); }
  std::optional<Point> ScreenToWindowClient(Hwnd h, Point p) override { return w_.ScreenToWindowClient(h, p); }
  Pid GetWindowProcessId(Hwnd h) override { return w_.GetWindowProcessId(h); }
  std::optional<std::uint32_t> GetWindowStyle(Hwnd h) override { return w_.GetWindowStyle(h); }
  std::optional<bool> IsProcess64Bit(Pid p) override { return w_.IsProcess64Bit(p); }
  std::uint32_t GetWindowThreadId(Hwnd h) override { return w_.GetWindowThreadId(h); }
  MessageAnswer SendMessage(Hwnd h, std::uint32_t m, std::uint64_t wp, std::int64_t lp) override {
    const std::uint32_t thread = g_.ThreadOf(h);
    if (thread != 0 && !g_.IsAnswering(thread, h)) return std::nullopt;
    MessageAnswer answer = w_.SendMessage(h, m, wp, lp);
    if (answer.TimedOut()) g_.Unanswered(thread, h);
    return answer;
  }
  std::uint64_t SendProbe(Hwnd h) override { return w_.SendProbe(h); }
  bool ProbeAnswered(std::uint64_t t) override { return w_.ProbeAnswered(t); }
  MenuHandle GetMenu(Hwnd h) override { return w_.GetMenu(h); }
  MenuHandle GetSubMenu(MenuHandle m, int i) override { return w_.GetSubMenu(m, i); }
  bool IsMenu(MenuHandle m) override { return w_.IsMenu(m); }
  std::int32_t MenuItemFromPoint(Hwnd h, MenuHandle m, Point p) override { return w_.MenuItemFromPoint(h, m, p); }
  std::optional<std::string> GetMenuString(MenuHandle m, std::uint32_t i, int n, std::uint32_t f) override {
    return w_.GetMenuString(m, i, n, f);
  }

 private:
  AnswerGuard& g_;
  WindowSystem& w_;
};

// --- memory blocks: a block a silent thread may still use is kept ------------------------------

class AnswerGuard::Blocks final : public CrossProcess {
 public:
  Blocks(AnswerGuard& g, CrossProcess& b) : g_(g), b_(b) {}
  Address AllocateBlock(std::uint32_t size, Pid process, BlockKind kind) override {
    return g_.Allocate(size, process, kind);
  }
  bool CopyToBlock(Address a, std::span<const std::uint8_t> bytes, Pid p) override { return b_.CopyToBlock(a, bytes, p); }
  bool CopyFromBlock(Address a, std::span<std::uint8_t> bytes, Pid p) override { return b_.CopyFromBlock(a, bytes, p); }
  bool FreeBlock(Address a, Pid p) override { return g_.Free(a, p); }

 private:
  AnswerGuard& g_;
  CrossProcess& b_;
};

// --- accessibility: silent threads are not asked ---------------------------------------------

// An object whose reads mark its window's thread silent when one does not come back in time.
class AnswerGuard::Object final : public AccessibleObject {
 public:
  Object(AnswerGuard& g, std::unique_ptr<AccessibleObject> o, std::uint32_t thread, Hwnd window)
      : g_(g), o_(std::move(o)), thread_(thread), window_(window) {}
  std::optional<std::string> Name() override { return Watch(o_->Name()); }
  std::optional<std::int32_t> Role() override { return Watch(o_->Role()); }
  std::optional<std::string> Description() override { return Watch(o_->Description()); }
  std::optional<std::string> Value() override { return Watch(o_->Value()); }
  std::optional<std::int32_t> State() override { return Watch(o_->State()); }
  bool TimedOut() const override { return o_->TimedOut(); }

 private:
  template <typename T>
  T Watch(T result) {
    if (!reported_ && o_->TimedOut()) {
      reported_ = true;
      g_.Unanswered(thread_, window_, true);
    }
    return result;
  }
  AnswerGuard& g_;
  std::unique_ptr<AccessibleObject> o_;
  std::uint32_t thread_;
  Hwnd window_;
  bool reported_ = false;
};

class AnswerGuard::Access final : public Accessibility {
 public:
  Access(AnswerGuard& g, Accessibility& a, WindowSystem& w) : g_(g), a_(a), w_(w) {}
  AccessibleAtPoint AccessibleObjectFromPoint(Point p) override {
    // The object comes from the program of the window under the point.
    const Hwnd window = w_.WindowFromPoint(p);
    const std::uint32_t thread = g_.ThreadOf(window);
    if (thread != 0 && !g_.IsAnswering(thread, window, true)) return {};
    // A window whose text answer lies would make the accessibility layer fault.
    if (g_.TextAnswerLied(window)) return {};
    if (thread != 0 && !g_.IsAnswering(thread, window, true)) return {};  // the question went unanswered
    AccessibleAtPoint found = a_.AccessibleObjectFromPoint(p);
    if (found.timedOut) g_.Unanswered(thread, window, true);
    if (found.object) found.object = std::make_unique<Object>(g_, std::move(found.object), thread, window);
    return found;
  }
  std::optional<std::string> GetRoleText(std::int32_t role, int n) override { return a_.GetRoleText(role, n); }

 private:
  AnswerGuard& g_;
  Accessibility& a_;
  WindowSystem& w_;
};

// --- the guard ---------------------------------------------------------------------------

AnswerGuard::AnswerGuard(const WindowsSystem& backend)
    : backend_(backend),
      windows_(std::make_unique<Windows>(*this, backend.windows)),
      blocks_(std::make_unique<Blocks>(*this, backend.blocks)),
      access_(std::make_unique<Access>(*this, backend.access, backend.windows)) {}

// Blocks still kept at the end stay with their processes: releasing them could pull memory
// from under a program that has not answered yet.
AnswerGuard::~AnswerGuard() = default;

WindowSystem& AnswerGuard::windows() { return *windows_; }
CrossProcess& AnswerGuard::blocks() { return *blocks_; }
Accessibility& AnswerGuard::access() { return *access_; }

bool AnswerGuard::Answering(Hwnd window) {
  const std::uint32_t thread = ThreadOf(window);
  return thread == 0 || IsAnswering(thread, window);
}

std::uint32_t AnswerGuard::ThreadOf(Hwnd window) {
  if (window != lastWindow_ || lastThread_ == 0) {
    lastWindow_ = window;
    lastThread_ = backend_.windows.GetWindowThreadId(window);
  }
  return lastThread_;
}

bool AnswerGuard::TextAnswerLied(Hwnd window) {
  if (window == 0) return false;
  if (std::find(liars_.begin(), liars_.end(), window) != liars_.end()) return true;
  if (std::find(honest_.rbegin(), honest_.rend(), window) != honest_.rend()) {
    // Known honest: on each arrival a short question all the same, so that a thread that
    // has stopped answering is found by a message's wait before the accessibility layer's
    // longer one is spent on it.
    if (window != lastAsked_) {
      lastAsked_ = window;
      windows().SendMessage(window, win::WM_GETTEXTLENGTH, 0, 0);
    }
    return false;
  }
  lastAsked_ = window;
  // Asked as the accessibility layer asks it: into a buffer of the same size. The system
  // copies the text between the processes and never writes past the block.
  const Pid process = backend_.windows.GetWindowProcessId(window);
  if (process == 0) return false;
  constexpr auto kUnits = static_cast<std::size_t>(kAccessibleTextChars);
  std::vector<std::uint8_t> buffer(kUnits * 2, 0);
  transfer::ScopedBlock block(blocks(), static_cast<std::uint32_t>(buffer.size()), process, BlockKind::SystemCopied);
  if (!block.CopyTextTo(buffer)) return false;
  const MessageAnswer answer = windows().SendMessage(window, win::WM_GETTEXT, kUnits, block.argument());
  block.Release();
  if (!answer) return false;  // not answered: the thread is left alone anyway
  if (*answer >= 0 && *answer < static_cast<std::int64_t>(kUnits)) {
    honest_.push_back(window);
    if (honest_.size() > kMaxHonest) honest_.pop_front();
    return false;
  }
  liars_.push_back(window);
  if (liars_.size() > kMaxLiars) liars_.pop_front();
  return true;
}

bool AnswerGuard::IsAnswering(std::uint32_t thread, Hwnd window, bool forAccess) {
  auto it = silent_.find(thread);
  if (it == silent_.end()) return true;
  if (it->second.accessOnly && !forAccess) return true;
  if (it->second.ticket != 0 && backend_.windows.ProbeAnswered(it->second.ticket)) {
    Wake(thread);
    return true;
  }
  // The probe went to a window that has gone since (or could not be sent): the thread is
  // asked again through this one.
  if (it->second.ticket == 0 || backend_.windows.GetWindowThreadId(it->second.probeWindow) != thread) {
    it->second = Silent{window, backend_.windows.SendProbe(window)};
  }
  return false;
}

void AnswerGuard::CheckProbes() {
  lastWindow_ = 0;
  for (auto it = silent_.begin(); it != silent_.end();) {
    const std::uint32_t thread = it->first;
    const std::uint64_t ticket = it->second.ticket;
    ++it;  // Wake removes the entry
    if (ticket != 0 && backend_.windows.ProbeAnswered(ticket)) Wake(thread);
  }
}

void AnswerGuard::Unanswered(std::uint32_t thread, Hwnd window, bool byAccess) {
  if (thread == 0) return;
  auto it = silent_.find(thread);
  if (it == silent_.end()) {
    it = silent_.emplace(thread, Silent{window, backend_.windows.SendProbe(window), byAccess}).first;
  } else if (!byAccess && it->second.accessOnly) {
    // The probe went before this message: only one sent after it tells when the thread is
    // done with it.
    it->second = Silent{window, backend_.windows.SendProbe(window), false};
  }
  // The accessibility layer wrote into nothing the reader lent.
  if (byAccess) return;
  // Whatever the window's process was lent may be written by the message it still holds.
  // A buffer the system copies between the processes is not: the system drops the answer
  // of a message no one waits for.
  const Pid process = backend_.windows.GetWindowProcessId(window);
  for (auto& [key, lent] : lent_) {
    if (key.second == process && lent.kind == BlockKind::TargetProcess && lent.heldFor == 0) lent.heldFor = thread;
  }
}

bool AnswerGuard::PointConfirmed(Point screen) {
  const bool repeated = lastPoint_ && *lastPoint_ == screen;
  lastPoint_ = screen;
  if (justWoken_.empty()) return true;
  // The places the woken thread heard of include where the pointer went each time it left
  // its windows, over any program: every point is confirmed meanwhile, whoever's window
  // lies there.
  const bool confirmed = repeated;
  for (auto it = justWoken_.begin(); it != justWoken_.end();) {
    it = --it->second <= 0 ? justWoken_.erase(it) : std::next(it);
  }
  return confirmed;
}

void AnswerGuard::Wake(std::uint32_t thread) {
  const auto woke = silent_.find(thread);
  // Only a thread that hung took input it has yet to work through; one that only left an
  // accessibility call unanswered took its messages all along.
  if (woke != silent_.end() && !woke->second.accessOnly) justWoken_[thread] = kConfirmReadings;
  silent_.erase(thread);
  for (auto it = lent_.begin(); it != lent_.end();) {
    if (it->second.heldFor != thread) {
      ++it;
      continue;
    }
    if (it->second.letGo) {
      backend_.blocks.FreeBlock(it->first.first, it->first.second);
      it = lent_.erase(it);
    } else {
      it->second.heldFor = 0;  // still the reader's; released when it lets go
      ++it;
    }
  }
  std::erase_if(keptOrder_, [&](const BlockKey& k) { return !lent_.count(k); });
}

Address AnswerGuard::Allocate(std::uint32_t size, Pid process, BlockKind kind) {
  const Address block = backend_.blocks.AllocateBlock(size, process, kind);
  if (block != 0) lent_[{block, process}] = Lent{kind, 0, false};
  return block;
}

bool AnswerGuard::Free(Address block, Pid process) {
  auto it = lent_.find({block, process});
  if (it == lent_.end()) return backend_.blocks.FreeBlock(block, process);
  if (it->second.heldFor == 0) {
    lent_.erase(it);
    return backend_.blocks.FreeBlock(block, process);
  }
  // Kept until the thread answers.
  it->second.letGo = true;
  keptOrder_.push_back(it->first);
  while (keptOrder_.size() > kMaxKeptBlocks) {
    lent_.erase(keptOrder_.front());
    keptOrder_.pop_front();
  }
  return true;
}

std::size_t AnswerGuard::KeptBlocks() const { return keptOrder_.size(); }

}  // namespace orv
