#include "explore/list_box_reader.h"

#include "core/mouse.h"

namespace orv {

// Not built yet: lands with the screen exploration work.
bool ListBoxReader::ReadListBoxItemAtPoint(std::int32_t, std::int32_t, Hwnd) { return false; }

}  // namespace orv
