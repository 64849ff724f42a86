#include "explore/menu_reader.h"

#include "core/mouse.h"
#include "explore/accessibility_reader.h"
#include "explore/dispatcher.h"
#include "platform/reading.h"
#include "text/text.h"

namespace orv {

bool MenuReader::ReadMenuItemAtPoint(std::int32_t x, std::int32_t y, Hwnd window) {
  const auto item = m_.os.reading.MenuItemAt(Point{x, y}, window, m_.acc.Seen());
  if (!item) return false;
  m_.dispatcher.SpeakObjectText(*item + " menu");
  return true;
}

}  // namespace orv
