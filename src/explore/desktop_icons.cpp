#include "explore/desktop_icons.h"

#include "core/mouse.h"
#include "explore/dispatcher.h"
#include "platform/reading.h"
#include "speech/speech_engine.h"
#include "speech/text_preparation.h"
#include "tones/event_sounds.h"
#include "text/text.h"

namespace orv {

void DesktopIconReader::FindDesktopIconView() {
  // Not found: the view stays as it was (none, at start-up).
  const DesktopView found = m_.os.reading.FindDesktopView();
  if (found.icons == 0) return;
  DesktopViewHost = found.host;
  DesktopListView = found.icons;
}

bool DesktopIconReader::ReadDesktopIconAtPoint(std::int32_t x, std::int32_t y, Hwnd window) {
  auto& d = m_.dispatcher;
  auto& prep = m_.prep;
  IconReaderActed = true;
  bool result = false;

  const IconPosition at = m_.os.reading.IconAt(Point{x, y}, window);
  IconHitBlockUsed = true;
  const std::string& itemText = at.text;
  const bool noText = text::IsBlank(itemText);

  if (d.OverDesktopIcons) {
    if (!d.WasOverDesktopIcons) {
      // Just arrived on the desktop: the word waits for the next text.
      prep.PrefixNextText("Desktop, ");
    } else if (noText) {
      prep.DropPrefix();
      m_.speech.SpeakIfNew(std::string("Desktop "), TextOrigin::Program);
    } else {
      m_.speech.SpeakIfNew(std::string(itemText));
    }
  } else if (d.PreviousWindow == window && !noText) {
    d.SpeakObjectText(itemText);
    result = true;
  } else {
    // Arriving in another list view: the nearest ancestor with a text names it.
    const std::string caption = m_.os.reading.AncestorCaption(window, DesktopListView);
    if (!caption.empty()) {
      prep.PrefixNextText(caption + ", ");
      result = true;
    }
    // Nothing to read here: the view's name is said at once.
    if (noText) m_.speech.SpeakIfNew(prep.TakePrefix());
  }

  if (!at.onIcon && LastOnIcon) {
    m_.events.PlayEventSound("OffIcon");
  } else if (at.onIcon && (at.item != LastIconItem || !LastOnIcon)) {
    m_.events.PlayEventSound("NewIcon");
    LastIconItem = at.item;
  }
  LastOnIcon = at.onIcon;
  return result;
}

}  // namespace orv
