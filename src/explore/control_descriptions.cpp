#include "explore/control_descriptions.h"

#include "core/mouse.h"

namespace orv {

// Not built yet: lands with the screen exploration work.
bool ControlDescriptions::DescribeControl(Hwnd) { return false; }
bool ControlDescriptions::DescribeButton(std::int32_t, std::int32_t, Hwnd) { return false; }

}  // namespace orv
