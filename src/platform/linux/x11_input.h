// Pointer and keys on an X11 desktop.
//
// Real: the pointer's position on the root window (XQueryPointer), whether Control or
// Shift is down (XQueryKeymap, either key of the pair), and whether it was pressed since the
// program last asked: the component listens to raw key presses of the whole desktop
// (XInput2, only the Control and Shift keys are looked at, no other key is kept) and
// remembers a press until the next question, so that a tap between two polls is not lost;
// a key held down counts as pressed once, at the question after its press.
// Whether the left button is down (the pointer's logical button 1, as XQueryPointer says).
// The screen's size in pixels. Whether the user did anything since the last question (the
// raw events of the pointer's moves, key presses and releases, button presses and
// releases), and the connection's descriptor that becomes readable when the user acts, so
// that a main loop can sleep until then; a pointer moved by another program (a warp) counts
// as an act too, through the X server's record of warp requests.
// Emulated: nothing. Lacks: Wayland (an X11 session, or XWayland's own windows only).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace orv::lin {

enum class ModifierKey { Control, Shift };

struct KeyState {
  bool down = false;
  bool pressedSinceLastAsked = false;
};

struct ScreenPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct ScreenSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

class PointerAndKeys {
 public:
  // Opens a connection of its own to the display ($DISPLAY when display is empty); nullptr
  // with the reason in *error when there is no X display.
  static std::unique_ptr<PointerAndKeys> Open(const std::string& display, std::string* error);
  virtual ~PointerAndKeys() = default;

  virtual std::optional<ScreenPoint> Pointer() = 0;
  virtual std::optional<KeyState> Key(ModifierKey key) = 0;
  virtual std::optional<ScreenSize> Screen() = 0;
  virtual std::optional<KeyState> LeftButton() = 0;
  // True when a raw input event came since the last call (a key's press is kept for Key).
  virtual bool TakeActivity() = 0;
  // Reads what the server has sent, keeping its marks for Key and TakeActivity: for a caller
  // that asks nothing for a while (the raw events would pile up in the server meanwhile).
  virtual void Drain() = 0;
  virtual int ConnectionFd() const = 0;
  // A descriptor that becomes readable when another program moves the pointer (a warp makes
  // no raw event), after which TakeActivity is true; -1 when the X server cannot tell (no
  // RECORD extension): such moves are then seen only when the pointer is next asked for.
  virtual int WarpFd() const = 0;
};

}  // namespace orv::lin
