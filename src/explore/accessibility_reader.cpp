#include "explore/accessibility_reader.h"

#include "core/mouse.h"

namespace orv {

// Not built yet: lands with the screen exploration work.
void AccessibilityReader::ReadAccessibleObject(Point) {}

}  // namespace orv
