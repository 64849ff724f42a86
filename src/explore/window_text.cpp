#include "explore/window_text.h"

#include "core/mouse.h"

namespace orv {

// Not built yet: lands with the screen exploration work.
std::string WindowTextReader::ReadWindowText(Hwnd) { return ""; }

}  // namespace orv
