#include "explore/menu_reader.h"

#include "core/mouse.h"
#include "platform/win_constants.h"
#include "text/text.h"

namespace orv {

namespace {
constexpr int kMenuTextChars = 255;
}  // namespace

bool MenuReader::ReadMenuItemAtPoint(std::int32_t x, std::int32_t y, Hwnd window) {
  const auto& acc = m_.acc;
  // The accessibility layer already knows a menu item when it sees one.
  if (text::Contains(text::ToLower(acc.maccRole), "menu")) {
    m_.dispatcher.SpeakObjectText(acc.maccName + " menu");
    return true;
  }
  auto& windows = m_.os.windows;
  MenuHandle menu = windows.GetMenu(window);
  if (menu == 0) return false;
  // For a window with a menu bar, the first drop-down menu of the bar.
  const MenuHandle dropDown = windows.GetSubMenu(menu, 0);
  if (windows.IsMenu(dropDown)) menu = dropDown;
  if (y == 0) y = 1;
  // GetMenu of a child window gives its control identifier; 0 and 1 end here.
  if (static_cast<std::int32_t>(static_cast<std::uint32_t>(menu)) <= 1) return false;
  const std::int32_t item = windows.MenuItemFromPoint(window, menu, Point{x, y});
  if (item <= -1) return false;
  std::string itemText;  // a separator has none
  if (auto s = windows.GetMenuString(menu, static_cast<std::uint32_t>(item), kMenuTextChars, win::MF_BYPOSITION)) {
    itemText = *s;
  }
  if (!text::IsBlank(acc.maccText)) itemText = acc.maccText;
  itemText = text::Remove(itemText, "&");
  m_.dispatcher.SpeakObjectText(itemText + " menu");
  return true;
}

}  // namespace orv
