// The accessible object under a point (oleacc) and its properties for the child found there,
// read in one call.
//
// The calls go to the other program's accessibility code and have no time limit of their
// own: over a program whose thread hangs they block for as long as it hangs. So they run on
// a worker thread of the backend's own, and the user-interface thread waits for each at most
// kAccessibleWaitMs (taking the messages other threads send it meanwhile, since a reading of
// its own window needs them). A call that has not come back by then is left to the worker,
// which releases whatever it brings back and then ends; the next call gets a fresh worker.
// The objects live in the workers' multithreaded apartment and are used and released there
// only.
#include "platform/win32/internal.h"

#include <atomic>
#include <deque>
#include <functional>

namespace orv::win32 {

namespace {
// Workers left behind with a call that did not come back; past kMaxAccessibleCallsLeftBehind
// no new call is made until one of them is done.
std::atomic<int> g_workersLeftBehind{0};

// One call made on a worker: its work, and what to do with its results when no one waits
// for them any more.
struct Call {
  std::function<void()> work;
  std::function<void()> abandon;
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> state{0};  // 0 running, 1 finished, 2 abandoned
  ~Call() {
    if (done) CloseHandle(done);
  }
};

// Waits for the event for at most `ms`, taking the messages sent to this thread meanwhile.
bool WaitTaking(HANDLE event, DWORD ms) {
  const ULONGLONG until = GetTickCount64() + ms;
  while (true) {
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now >= until ? 0 : static_cast<DWORD>(until - now);
    const DWORD r = MsgWaitForMultipleObjectsEx(1, &event, left, QS_SENDMESSAGE, 0);
    if (r == WAIT_OBJECT_0) return true;
    if (r != WAIT_OBJECT_0 + 1) return false;
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);  // runs the sent messages
  }
}
}  // namespace

class AccessWorker : public std::enable_shared_from_this<AccessWorker> {
 public:
  static std::shared_ptr<AccessWorker> Start() {
    auto worker = std::make_shared<AccessWorker>();
    auto* self = new std::shared_ptr<AccessWorker>(worker);
    HANDLE thread = CreateThread(nullptr, 0, &AccessWorker::Main, self, 0, nullptr);
    if (!thread) {
      delete self;
      return nullptr;
    }
    CloseHandle(thread);
    return worker;
  }

  AccessWorker() {
    InitializeCriticalSection(&lock_);
    wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  }
  ~AccessWorker() {
    DeleteCriticalSection(&lock_);
    if (wake_) CloseHandle(wake_);
  }
  AccessWorker(const AccessWorker&) = delete;
  AccessWorker& operator=(const AccessWorker&) = delete;

  // Runs the call and waits for it; false when it did not finish in time (the worker is
  // then left behind: it finishes the call alone, hands its results to `abandon`, and ends).
  bool Run(const std::shared_ptr<Call>& call) {
    if (leftBehind_) return false;
    Post([call] {
      call->work();
      if (call->state.exchange(1) == 2) call->abandon();
      SetEvent(call->done);
    });
    if (WaitTaking(call->done, static_cast<DWORD>(kAccessibleWaitMs))) return true;
    if (call->state.exchange(2) == 1) return true;  // finished just now
    LeaveBehind();
    return false;
  }

  // Runs f on the worker later, without waiting (releasing an object).
  void Post(std::function<void()> f) {
    EnterCriticalSection(&lock_);
    queue_.push_back(std::move(f));
    LeaveCriticalSection(&lock_);
    SetEvent(wake_);
  }

  // An object that lives on this worker: the worker stays until the object's release has
  // run (the release is posted by the object's owner, and Drop runs with it).
  void Hold() {
    EnterCriticalSection(&lock_);
    ++holds_;
    LeaveCriticalSection(&lock_);
  }
  void Drop() {
    EnterCriticalSection(&lock_);
    --holds_;
    LeaveCriticalSection(&lock_);
  }

  // No call is given to it any more: it ends once its queue is done and no object lives
  // on it.
  void Retire() {
    EnterCriticalSection(&lock_);
    retired_ = true;
    LeaveCriticalSection(&lock_);
    SetEvent(wake_);
  }

  bool LeftBehind() const { return leftBehind_; }

 private:
  void LeaveBehind() {
    leftBehind_ = true;
    ++g_workersLeftBehind;
    Retire();
  }

  static DWORD WINAPI Main(void* param) {
    std::shared_ptr<AccessWorker> self = std::move(*static_cast<std::shared_ptr<AccessWorker>*>(param));
    delete static_cast<std::shared_ptr<AccessWorker>*>(param);
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    while (true) {
      std::function<void()> next;
      bool end = false;
      EnterCriticalSection(&self->lock_);
      if (!self->queue_.empty()) {
        next = std::move(self->queue_.front());
        self->queue_.pop_front();
      } else {
        end = self->retired_ && self->holds_ == 0;
      }
      LeaveCriticalSection(&self->lock_);
      if (next) {
        next();
      } else if (end) {
        break;
      } else {
        WaitForSingleObject(self->wake_, INFINITE);
      }
    }
    if (com) CoUninitialize();
    if (self->leftBehind_) --g_workersLeftBehind;
    return 0;
  }

  CRITICAL_SECTION lock_;
  HANDLE wake_ = nullptr;
  std::deque<std::function<void()>> queue_;
  bool retired_ = false;
  int holds_ = 0;
  std::atomic<bool> leftBehind_{false};
};

namespace {

// The properties an identification reads, read on the worker in the same call that finds
// the object: one round trip, and one wait, for the whole object.
struct Properties {
  HRESULT nameHr = E_FAIL, roleHr = E_FAIL, descriptionHr = E_FAIL, valueHr = E_FAIL, stateHr = E_FAIL;
  BSTR name = nullptr, description = nullptr, value = nullptr;
  VARIANT role;
  VARIANT state;
  Properties() {
    VariantInit(&role);
    VariantInit(&state);
  }
  void Read(IAccessible* object, VARIANT child) {
    nameHr = object->get_accName(child, &name);
    roleHr = object->get_accRole(child, &role);
    if (SUCCEEDED(roleHr)) roleHr = VariantChangeType(&role, &role, 0, VT_I4);
    descriptionHr = object->get_accDescription(child, &description);
    valueHr = object->get_accValue(child, &value);
    stateHr = object->get_accState(child, &state);
    if (SUCCEEDED(stateHr)) stateHr = VariantChangeType(&state, &state, 0, VT_I4);
  }
  void Free() {
    for (BSTR* b : {&name, &description, &value}) {
      if (*b) SysFreeString(*b);
      *b = nullptr;
    }
    VariantClear(&role);
    VariantClear(&state);
  }
};

// A property that fails gives nullopt; one the object does not have (S_FALSE, no string)
// gives "".
std::optional<std::string> TextOf(HRESULT hr, BSTR value) {
  if (FAILED(hr)) return std::nullopt;
  return value ? Utf8(value, SysStringLen(value)) : std::string();
}

class W32AccessibleObject final : public AccessibleObject {
 public:
  // Takes over the object reference and the child identifier; the properties are copied.
  W32AccessibleObject(std::shared_ptr<AccessWorker> worker, IAccessible* object, VARIANT child, const Properties& p)
      : worker_(std::move(worker)), object_(object), child_(child) {
    worker_->Hold();
    name_ = TextOf(p.nameHr, p.name);
    description_ = TextOf(p.descriptionHr, p.description);
    value_ = TextOf(p.valueHr, p.value);
    if (SUCCEEDED(p.roleHr)) role_ = static_cast<std::int32_t>(p.role.lVal);
    if (SUCCEEDED(p.stateHr)) state_ = static_cast<std::int32_t>(p.state.lVal);
  }
  ~W32AccessibleObject() override {
    // Released on its worker, after whatever call is still under way there.
    IAccessible* object = object_;
    auto* child = new VARIANT(child_);
    AccessWorker* worker = worker_.get();
    worker_->Post([object, child, worker] {
      VariantClear(child);
      delete child;
      object->Release();
      worker->Drop();
    });
  }
  W32AccessibleObject(const W32AccessibleObject&) = delete;
  W32AccessibleObject& operator=(const W32AccessibleObject&) = delete;

  std::optional<std::string> Name() override { return name_; }
  std::optional<std::string> Description() override { return description_; }
  std::optional<std::string> Value() override { return value_; }
  std::optional<std::int32_t> Role() override { return role_; }
  std::optional<std::int32_t> State() override { return state_; }
  bool TimedOut() const override { return false; }

 private:
  std::shared_ptr<AccessWorker> worker_;
  IAccessible* object_;
  VARIANT child_;
  std::optional<std::string> name_, description_, value_;
  std::optional<std::int32_t> role_, state_;
};

}  // namespace

W32Access::W32Access() = default;

W32Access::~W32Access() {
  if (worker_) worker_->Retire();
}

AccessibleAtPoint W32Access::AccessibleObjectFromPoint(Point screen) {
  const POINT point{screen.x, screen.y};
  // A program the system already calls hung is not asked at all.
  if (HWND under = ::WindowFromPoint(point); under && IsHungAppWindow(under)) return {nullptr, true};
  if (!worker_ || worker_->LeftBehind()) {
    // No worker now: that says nothing of the program under the point.
    if (g_workersLeftBehind.load() >= kMaxAccessibleCallsLeftBehind) return {nullptr, false, true};
    worker_ = AccessWorker::Start();
    if (!worker_) return {};
  }
  struct Result {
    HRESULT hr = E_FAIL;
    IAccessible* object = nullptr;
    VARIANT child;
    Properties properties;
  };
  auto result = std::make_shared<Result>();
  VariantInit(&result->child);
  auto call = std::make_shared<Call>();
  call->work = [result, point] {
    result->hr = ::AccessibleObjectFromPoint(point, &result->object, &result->child);
    if (SUCCEEDED(result->hr) && result->object) result->properties.Read(result->object, result->child);
  };
  call->abandon = [result] {
    if (result->object) result->object->Release();
    VariantClear(&result->child);
    result->properties.Free();
  };
  if (!worker_->Run(call)) return {nullptr, true};
  if (FAILED(result->hr) || !result->object) {
    worker_->Post(call->abandon);
    return {};
  }
  auto object = std::make_unique<W32AccessibleObject>(worker_, result->object, result->child, result->properties);
  result->properties.Free();
  return {std::move(object)};
}

std::optional<std::string> W32Access::GetRoleText(std::int32_t role, int bufferChars) {
  if (bufferChars <= 0) return std::nullopt;
  std::vector<wchar_t> buffer(static_cast<std::size_t>(bufferChars), L'\0');
  const UINT n = GetRoleTextW(static_cast<DWORD>(role), buffer.data(), static_cast<UINT>(bufferChars));
  if (n == 0) return std::nullopt;
  return TextFromWideBuffer(reinterpret_cast<const char16_t*>(buffer.data()), buffer.size());
}

}  // namespace orv::win32
