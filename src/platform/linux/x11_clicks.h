// Clicks anywhere on an X11 desktop.
//
// Real: raw button presses and releases of every master pointer (XInput2 raw events on the
// root window, which come whichever program's window is clicked), the pointer's button
// mapping applied (and learnt again when it changes), the wheel and side buttons left out,
// double clicks paired by the desktop's double-click time and distance (set by the caller:
// the toolkit knows the desktop's values). The position of a click is the pointer's
// position when the event is read, a few milliseconds after it happened.
// Emulated: nothing. Lacks: Wayland (an X11 session only), clicks made while the
// component was not yet open.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/linux/pure/clicks.h"

namespace orv::lin {

class ClickWatcher {
 public:
  // Opens a connection of its own to the display; nullptr with the reason in *error when
  // there is no display or it lacks XInput 2.2.
  static std::unique_ptr<ClickWatcher> Open(const std::string& display, std::string* error);
  virtual ~ClickWatcher() = default;

  // The connection's file descriptor, readable when the server sent something: a main loop
  // watches it and calls TakeEvents.
  virtual int ConnectionFd() const = 0;
  virtual void SetLimits(const DoubleClickLimits& limits) = 0;
  // Everything the server has sent so far, as click events in order.
  virtual std::vector<ClickEvent> TakeEvents() = 0;
};

}  // namespace orv::lin
