#include "platform/win32/pure/click_pairing.h"

#include <cstdlib>

#include "platform/windows/win_constants.h"

namespace orv::win32 {

namespace {
bool IsDown(std::uint32_t m) {
  return m == win::WM_LBUTTONDOWN || m == win::WM_RBUTTONDOWN || m == win::WM_MBUTTONDOWN;
}
}  // namespace

bool ClickPairer::IsButtonMessage(std::uint32_t message) {
  return message >= win::WM_LBUTTONDOWN && message <= win::WM_MBUTTONDBLCLK;
}

std::uint32_t ClickPairer::Report(std::uint32_t message, std::int32_t x, std::int32_t y, std::uint32_t timeMs,
                                  const DoubleClickLimits& limits) {
  if (!IsDown(message)) return message;
  // Unsigned difference: the hook's clock wraps after 49.7 days.
  const std::uint32_t elapsed = timeMs - firstTime_;
  const bool pairs = firstDown_ == message && elapsed < limits.timeMs &&
                     std::abs(static_cast<long long>(x) - firstX_) * 2 < limits.width &&
                     std::abs(static_cast<long long>(y) - firstY_) * 2 < limits.height;
  if (pairs) {
    firstDown_ = 0;
    return message + 2;  // WM_xBUTTONDOWN + 2 = WM_xBUTTONDBLCLK
  }
  firstDown_ = message;
  firstX_ = x;
  firstY_ = y;
  firstTime_ = timeMs;
  return message;
}

}  // namespace orv::win32
