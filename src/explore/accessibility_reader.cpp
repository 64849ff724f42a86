#include "explore/accessibility_reader.h"

#include "core/mouse.h"
#include "explore/dispatcher.h"
#include "text/text.h"

namespace orv {

void AccessibilityReader::ReadAccessibleObject(Point point) {
  // Each field is replaced, so a property that cannot be read never keeps the value of the
  // object read before.
  seen_.properties = m_.os.reading.AccessibleAt(point);
  m_.dispatcher.ForgetTopWindowCaption();

  // The one text that stands for the object: the name of one whose value is not its text (a
  // tree item, a button), else a value, else a name.
  if (m_.dispatcher.Object().nameStandsForIt) {
    maccText = maccName;
  } else if (!text::IsBlank(maccValue)) {
    maccText = maccValue;
  } else if (!text::IsBlank(maccName)) {
    maccText = maccName;
  } else {
    maccText.clear();
  }
}

}  // namespace orv
