#include "explore/control_descriptions.h"

#include <algorithm>

#include "core/mouse.h"
#include "explore/accessibility_reader.h"
#include "explore/clicks.h"
#include "explore/dispatcher.h"
#include "platform/reading.h"
#include "tones/event_sounds.h"
#include "text/text.h"

namespace orv {

namespace {
// The thumb position measure: falls as the pointer moves down or left, rises as it moves
// up or right, on vertical and horizontal scroll bars alike.
std::int32_t ThumbMeasure(Point p) {
  const std::int64_t measure = static_cast<std::int64_t>(p.x) - p.y;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(measure, INT32_MIN, INT32_MAX));
}

// The word a button is said with. A platform that tells check boxes, radio buttons and
// toggles from push buttons has them said as what they are; every other button (every
// button class on Windows) is a "button".
const char* ButtonWord(Role role) {
  switch (role) {
    case Role::CheckBox: return " check box";
    case Role::RadioButton: return " radio button";
    case Role::ToggleButton: return " toggle button";
    default: return " button";
  }
}

// An object's text with the states a user needs to hear after it ("Bold toggle button,
// pressed").
std::string WithStates(std::string text, StateSet states) {
  const std::string words = StateWords(states);
  if (!words.empty()) text += ", " + words;
  return text;
}
}  // namespace

bool ControlDescriptions::DescribeControl(Hwnd window) {
  const auto& acc = m_.acc;
  const std::int32_t p = ThumbMeasure(m_.PointerPos);
  const std::string windowText = m_.os.reading.WindowText(window);
  const bool held = m_.clicks.LeftButtonDown;
  if (!held) LastThumbPos = kNoThumbPosition;
  const ScrollBarPart part = m_.os.reading.ScrollBarPartOf(acc.Properties());

  // A scroll bar or slider that shows no parts: its value tells where the thumb went while
  // the left button holds it, in the same directions as a dragged thumb.
  if (part == ScrollBarPart::None) {
    const auto at = m_.os.reading.ThumbPositionOf(acc.Properties());
    if (at && held && LastThumbValue && window == LastThumbValueWindow) {
      if (*at < *LastThumbValue) m_.events.PlayEventSound("ScrollDown");
      if (*at > *LastThumbValue) m_.events.PlayEventSound("ScrollUp");
    }
    LastThumbValue = held ? at : std::nullopt;
    LastThumbValueWindow = window;
  }

  // The parts of a scroll bar.
  if (part == ScrollBarPart::Thumb) {
    if (LastThumbPos != kNoThumbPosition) {
      const std::int64_t moved = static_cast<std::int64_t>(p) - LastThumbPos;
      if (moved < 0 && held) m_.events.PlayEventSound("ScrollDown");
      if (moved > 0 && held) m_.events.PlayEventSound("ScrollUp");
    }
    LastThumbPos = p;
    m_.dispatcher.SpeakObjectText("scroll bar");
    return false;
  }
  if (part == ScrollBarPart::Up) {
    if (held) m_.events.PlayEventSound("ScrollUp");
    m_.dispatcher.SpeakObjectText(acc.maccName);
    LastThumbPos = kNoThumbPosition;
    return false;
  }
  if (part == ScrollBarPart::Down) {
    if (held) m_.events.PlayEventSound("ScrollDown");
    m_.dispatcher.SpeakObjectText(acc.maccName);
    LastThumbPos = kNoThumbPosition;
    return false;
  }

  if (!text::IsBlank(acc.maccText)) {
    const std::string role = text::ToLower(acc.maccRole);
    std::string spoken = acc.maccText;
    if (text::Contains(role, "client")) {
      spoken += ", client area";
    } else if (text::Contains(role, "menu")) {
      spoken += " menu";
    } else if (text::Contains(role, "button") && m_.dispatcher.Object().role != Role::SpinButton) {
      // A spin button's value is its text, and it is no button to press.
      spoken += " button";
    }
    m_.dispatcher.SpeakObjectText(WithStates(std::move(spoken), acc.Properties().states));
    LastThumbPos = kNoThumbPosition;
    return true;
  }
  if (!text::IsBlank(windowText)) {
    // A menu bar's own text says nothing: the class words say more.
    if (text::ToLower(text::Trim(windowText)) == "menu bar") {
      m_.dispatcher.SpeakObjectText(acc.maccText);
    } else {
      m_.dispatcher.SpeakObjectText(windowText);
    }
    return true;
  }
  // Nothing readable: the class words (silence over the desktop icon view).
  m_.dispatcher.SpeakObjectText(acc.maccText);
  return false;
}

bool ControlDescriptions::DescribeButton(std::int32_t, std::int32_t, Hwnd window) {
  const auto& acc = m_.acc;
  if (!text::IsBlank(acc.maccText)) {
    const std::string spoken = acc.maccText + ButtonWord(m_.dispatcher.Object().role);
    m_.dispatcher.SpeakObjectText(WithStates(spoken, acc.Properties().states));
    return true;
  }
  // The caption without its mnemonic marks.
  const std::string caption = text::Remove(m_.os.reading.WindowText(window), "&");
  if (text::IsBlank(caption)) return false;
  m_.dispatcher.SpeakObjectText(caption);
  return true;
}

}  // namespace orv
