// Clicks as the Linux desktop reports them, in the program's words.
//
// The X server reports raw presses and releases of physical buttons. The pointer's button
// mapping (xmodmap, left-handed settings) turns a physical button into a logical one;
// logical 1, 2 and 3 are the left, middle and right buttons, 4 to 7 the wheel, higher ones
// side buttons, 0 a disabled button. There are no double-click events on this level:
// ClickPairer makes the second of two presses of one button a double click when it comes
// within the desktop's double-click time and distance, as the toolkits do for their own
// windows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace orv::lin {

enum class Button { Left, Middle, Right };
enum class ClickKind { Down, Up, Double };

struct ClickEvent {
  Button button = Button::Left;
  ClickKind kind = ClickKind::Down;
  bool operator==(const ClickEvent&) const = default;
};

// The logical button a physical one stands for: map[i] is the logical button of physical
// button i + 1, as XGetPointerMapping gives it (buttons beyond the map are unmapped).
// nullopt for the wheel, side buttons and disabled buttons, which make no click.
std::optional<Button> LogicalButton(std::uint32_t physical, std::span<const std::uint8_t> map);

struct DoubleClickLimits {
  std::uint32_t timeMs = 400;  // the desktop's double-click time; 400 ms where none is set
  std::int32_t distance = 5;   // at most this many pixels away on each axis
};

class ClickPairer {
 public:
  // The event for a press (down = true) or release of `button` at screen point (x, y) at
  // the server's time stamp in milliseconds (which wraps after 49.7 days). A press that
  // completes a double click is reported as Double, and the press after it starts a new
  // pair.
  ClickEvent Report(Button button, bool down, std::int32_t x, std::int32_t y, std::uint32_t timeMs,
                    const DoubleClickLimits& limits);

 private:
  bool waiting_ = false;  // a press waits for its partner
  Button first_ = Button::Left;
  std::int32_t firstX_ = 0;
  std::int32_t firstY_ = 0;
  std::uint32_t firstTime_ = 0;
};

}  // namespace orv::lin
