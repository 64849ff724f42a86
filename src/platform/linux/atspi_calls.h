// One lookup's calls into an application, each with its time-out, and the small helpers
// for what libatspi hands back (accessibility helper only: see atspi_reader.h).
#pragma once

#include <atspi/atspi.h>

#include <chrono>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace orv::lin::reader {

using Clock = std::chrono::steady_clock;

inline void FreeRange(AtspiTextRange* r) {
  if (!r) return;
  g_free(r->content);
  g_free(r);
}

inline std::string TakeString(gchar* s) {
  std::string out = s ? s : "";
  g_free(s);
  return out;
}

// One lookup's calls into an application: the first that fails ends the lookup. libatspi
// does not report every time-out as an error (a name read from an application that does not
// answer comes back empty after twice the time-out, without one): a call that took most of
// the time-out is taken for one that was not answered.
class Calls {
 public:
  explicit Calls(int timeoutMs) : timeoutMs_(timeoutMs) {}
  template <typename F>
  auto Run(F&& call) {
    return Call(std::forward<F>(call), true);
  }
  // A call that an object may refuse (an interface it lacks, a relation it does not have):
  // an error is an empty answer and the lookup goes on; only a call that was not answered
  // in time ends it.
  template <typename F>
  auto Try(F&& call) {
    return Call(std::forward<F>(call), false);
  }
  bool failed() const { return failed_; }
  bool timedOut() const { return timedOut_; }
  void MarkUnanswered() { failed_ = timedOut_ = true; }

 private:
  template <typename F>
  auto Call(F&& call, bool errorEnds) -> std::optional<decltype(call(static_cast<GError**>(nullptr)))> {
    if (failed_) return std::nullopt;
    GError* error = nullptr;
    const auto t0 = Clock::now();
    auto value = call(&error);
    const bool slow = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() >= timeoutMs_ * 0.8;
    if (error) g_error_free(error);
    if (error || slow) {
      if (slow || errorEnds) {
        failed_ = true;
        timedOut_ = slow;
      }
      if constexpr (std::is_pointer_v<decltype(value)>) {
        if (value) Release(value);
      }
      return std::nullopt;
    }
    return value;
  }
  static void Release(AtspiAccessible* a) { g_object_unref(a); }
  static void Release(AtspiRect* r) { g_free(r); }
  static void Release(gchar* s) { g_free(s); }
  static void Release(GArray* a) { g_array_free(a, TRUE); }
  static void Release(AtspiTextRange* r) { FreeRange(r); }
  static void Release(AtspiStateSet* s) { g_object_unref(s); }

  int timeoutMs_;
  bool failed_ = false;
  bool timedOut_ = false;
};

}  // namespace orv::lin::reader
