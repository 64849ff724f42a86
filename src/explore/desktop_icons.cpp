#include "explore/desktop_icons.h"

#include "core/mouse.h"

namespace orv {

// Not built yet: lands with the screen exploration work.
void DesktopIconReader::FindDesktopIconView() {}
bool DesktopIconReader::ReadDesktopIconAtPoint(std::int32_t, std::int32_t, Hwnd) { return false; }
std::string DesktopIconReader::GetListViewItemText(Hwnd, std::int32_t) { return ""; }

}  // namespace orv
