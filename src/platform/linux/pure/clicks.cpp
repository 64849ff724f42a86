#include "platform/linux/pure/clicks.h"

#include <cstdlib>

namespace orv::lin {

std::optional<Button> LogicalButton(std::uint32_t physical, std::span<const std::uint8_t> map) {
  if (physical == 0 || physical > map.size()) return std::nullopt;
  switch (map[physical - 1]) {
    case 1: return Button::Left;
    case 2: return Button::Middle;
    case 3: return Button::Right;
    default: return std::nullopt;
  }
}

ClickEvent ClickPairer::Report(Button button, bool down, std::int32_t x, std::int32_t y, std::uint32_t timeMs,
                               const DoubleClickLimits& limits) {
  if (!down) return {button, ClickKind::Up};
  // Unsigned difference: the server's clock wraps.
  const std::uint32_t elapsed = timeMs - firstTime_;
  const bool pairs = waiting_ && first_ == button && elapsed < limits.timeMs &&
                     std::llabs(static_cast<long long>(x) - firstX_) <= limits.distance &&
                     std::llabs(static_cast<long long>(y) - firstY_) <= limits.distance;
  if (pairs) {
    waiting_ = false;
    return {button, ClickKind::Double};
  }
  waiting_ = true;
  first_ = button;
  firstX_ = x;
  firstY_ = y;
  firstTime_ = timeMs;
  return {button, ClickKind::Down};
}

}  // namespace orv::lin
