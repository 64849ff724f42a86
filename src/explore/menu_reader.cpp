#include "explore/menu_reader.h"

#include "core/mouse.h"

namespace orv {

// Not built yet: lands with the screen exploration work.
bool MenuReader::ReadMenuItemAtPoint(std::int32_t, std::int32_t, Hwnd) { return false; }

}  // namespace orv
