// The object under the pointer, without ever waiting long for another program.
//
// Real: the lookup runs in the accessibility helper (orvella-atspi, beside the program),
// which asks AT-SPI2 (see atspi_reader.h); this side sends it the point and waits for the
// answer for a short bound only. An application that hangs or answers slowly then holds up
// the helper, never the program: while the helper is still busy, lookups return at once
// with nothing, and a late answer is taken when the pointer is still at the point it was
// for (a lookup for another point drops it: stale text is never handed out). A helper that
// ends or stays busy for seconds is ended and started again. The program's own
// accessibility (its panel, served by GTK on the program's main loop) is never asked from
// inside the program, so the two never wait for each other.
// Emulated: nothing. Lacks: see atspi_reader.h.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/pure/lookup_wire.h"

namespace orv::lin {

// The helper's exit status when there is no accessibility bus to ask.
inline constexpr int kHelperExitNoBus = 3;

struct LookupOptions {
  std::string helperPath;                        // "" = orvella-atspi beside the running program
  std::chrono::milliseconds bound{40};           // the longest a lookup waits
  std::chrono::milliseconds restartAfter{5000};  // a helper busy this long is started again
  std::chrono::milliseconds noBusRetry{5000};    // without a bus, how often a start is tried
};

class AccessibleLookup {
 public:
  // Starts the helper; nullptr with the reason in *error when it cannot be started.
  static std::unique_ptr<AccessibleLookup> Start(const LookupOptions& options, std::string* error);
  virtual ~AccessibleLookup() = default;
  // The object at the point, or nullopt when no answer came within the bound.
  virtual std::optional<AccessibleAtPoint> At(std::int32_t x, std::int32_t y) { return At(x, y, std::nullopt); }
  // The same in the window named (Wayland, where the compositor alone knows the windows).
  virtual std::optional<AccessibleAtPoint> At(std::int32_t x, std::int32_t y,
                                              const std::optional<WindowAtPoint>& window) = 0;
  // The helper's process id (0 when none runs).
  virtual int HelperPid() const = 0;
  // Why nothing can be read, in words a user can act on ("" while the helper reads): there is
  // no accessibility bus. The helper is started again now and then as lookups come, so that a
  // bus that comes later is picked up by itself.
  virtual std::string Problem() const = 0;
};

}  // namespace orv::lin
