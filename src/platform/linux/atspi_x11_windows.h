// The topmost X window at a screen point, with its title, type, process and place, from
// the X server (accessibility helper only: AT-SPI knows no stacking order).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>

namespace orv::lin::reader {

struct TopWindow {
  Window client = 0;
  std::uint32_t pid = 0;
  std::string title;
  std::string type;        // _NET_WM_WINDOW_TYPE_DOCK -> "dock"
  bool unmanaged = false;  // override-redirect: a pop-up menu, a tooltip, a combo box's list
  int x = 0, y = 0, width = 0, height = 0;
  // The part of the window that a toolkit drawing its own frame leaves around its content
  // for shadows (_GTK_FRAME_EXTENTS: left, right, top, bottom); 0 when it says nothing.
  int insetLeft = 0, insetRight = 0, insetTop = 0, insetBottom = 0;
  bool insetsKnown = false;
};

class X11Windows {
 public:
  // Without a display (Wayland, where the program names the window under each point) it
  // knows no window.
  explicit X11Windows(Display* d) : d_(d), root_(d ? DefaultRootWindow(d) : 0) {
    if (!d_) return;
    wmState_ = XInternAtom(d_, "WM_STATE", False);
    netWmPid_ = XInternAtom(d_, "_NET_WM_PID", False);
    netWmName_ = XInternAtom(d_, "_NET_WM_NAME", False);
    netWmType_ = XInternAtom(d_, "_NET_WM_WINDOW_TYPE", False);
    gtkFrameExtents_ = XInternAtom(d_, "_GTK_FRAME_EXTENTS", False);
    utf8_ = XInternAtom(d_, "UTF8_STRING", False);
  }
  ~X11Windows() {
    if (d_) XCloseDisplay(d_);
  }

  // The topmost client window at the point: down from the root through the mapped children
  // that hold the point, to the first window a window manager marked with WM_STATE (without a
  // window manager, the first that names its process).
  std::optional<TopWindow> At(int x, int y);

 private:
  struct Property {
    Atom type = None;
    int format = 0;
    std::string bytes;
    unsigned long items = 0;
  };

  // A window property's value, up to `longs` 32-bit units of it.
  std::optional<Property> Read(Window w, Atom property, Atom type, long longs);

  bool HasProperty(Window w, Atom property) { return Read(w, property, AnyPropertyType, 0).has_value(); }

  std::uint32_t Pid(Window w);
  std::string Title(Window w);
  // The window's first type, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU" as "dropdown_menu".
  std::string Type(Window w);
  TopWindow Describe(Window w);

  Display* d_;
  Window root_;
  Atom wmState_ = 0, netWmPid_ = 0, netWmName_ = 0, netWmType_ = 0, utf8_ = 0, gtkFrameExtents_ = 0;
};

}  // namespace orv::lin::reader
