#include "explore/list_box_reader.h"

#include "core/mouse.h"
#include "explore/accessibility_reader.h"
#include "explore/dispatcher.h"
#include "platform/reading.h"
#include "text/text.h"
#include "tones/event_sounds.h"

namespace orv {

bool ListBoxReader::ReadListBoxItemAtPoint(std::int32_t x, std::int32_t y, Hwnd window) {
  auto& reading = m_.os.reading;
  if (window != LastListBox) {
    LastListItem = -1;
    LastListBox = window;
  }
  const ListPosition at = reading.ListEntryAt(Point{x, y}, window);

  // Scrolling since the last reading in the same list box is heard.
  if (at.topIndex) {
    const std::int32_t newTop = *at.topIndex;
    if (!m_.dispatcher.IsNewWindow) {
      if (LastTopIndex > newTop) {
        m_.events.PlayEventSound("ScrollUp");
      } else if (LastTopIndex < newTop) {
        m_.events.PlayEventSound("ScrollDown");
      }
    }
    LastTopIndex = newTop;
  }

  if (at.outside) {
    m_.events.PlayEventSound("OffVisibleArea");
    return false;
  }
  // The same entry as last time says nothing more.
  if (at.index == LastListItem) return false;
  LastListItem = at.index;
  m_.events.PlayEventSound("ListBoxHit");

  // An entry without text gives the class words; one that cannot be read, nothing.
  const auto entry = reading.ListEntryText(window, at.index);
  if (!entry) return false;
  // A tree's row is heard open or closed with its text.
  std::string spoken = *entry;
  const std::string states = StateWords(m_.acc.Properties().states);
  if (!states.empty() && !text::IsBlank(spoken)) spoken += ", " + states;
  m_.dispatcher.SpeakObjectText(spoken);
  return true;
}

}  // namespace orv
