#include "platform/windows/button_messages.h"

#include "platform/windows/win_constants.h"

namespace orv::windows {

std::optional<ButtonEvent> ButtonEventForMessage(std::uint32_t message) {
  switch (message) {
    case win::WM_LBUTTONDOWN: return ButtonEvent{MouseButton::Left, ButtonAction::Down};
    case win::WM_LBUTTONUP: return ButtonEvent{MouseButton::Left, ButtonAction::Up};
    case win::WM_LBUTTONDBLCLK: return ButtonEvent{MouseButton::Left, ButtonAction::Double};
    case win::WM_RBUTTONDOWN: return ButtonEvent{MouseButton::Right, ButtonAction::Down};
    case win::WM_RBUTTONUP: return ButtonEvent{MouseButton::Right, ButtonAction::Up};
    case win::WM_RBUTTONDBLCLK: return ButtonEvent{MouseButton::Right, ButtonAction::Double};
    case win::WM_MBUTTONDOWN: return ButtonEvent{MouseButton::Middle, ButtonAction::Down};
    case win::WM_MBUTTONUP: return ButtonEvent{MouseButton::Middle, ButtonAction::Up};
    case win::WM_MBUTTONDBLCLK: return ButtonEvent{MouseButton::Middle, ButtonAction::Double};
    default: return std::nullopt;
  }
}

}  // namespace orv::windows
