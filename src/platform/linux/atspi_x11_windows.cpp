// The topmost X window at a point, read from the X server's window tree and properties.
#include "platform/linux/atspi_x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cctype>
#include <cstring>

namespace orv::lin::reader {

std::optional<TopWindow> X11Windows::At(int x, int y) {
  if (!d_) return std::nullopt;
  Window w = root_, withPid = 0;
  for (int depth = 0; depth < 32; ++depth) {
    Window child = 0;
    int cx = 0, cy = 0;
    if (!XTranslateCoordinates(d_, root_, w, x, y, &cx, &cy, &child) || child == 0) break;
    w = child;
    if (HasProperty(w, wmState_)) return Describe(w);
    if (!withPid && Pid(w)) withPid = w;
  }
  if (withPid) return Describe(withPid);
  return std::nullopt;
}

std::optional<X11Windows::Property> X11Windows::Read(Window w, Atom property, Atom type, long longs) {
  Property p;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d_, w, property, 0, longs, False, type, &p.type, &p.format, &p.items, &after, &data) !=
      Success) {
    return std::nullopt;
  }
  if (data) {
    const std::size_t unit = p.format == 32 ? sizeof(long) : static_cast<std::size_t>(p.format / 8);
    p.bytes.assign(reinterpret_cast<const char*>(data), p.items * unit);
    XFree(data);
  }
  if (p.type == None) return std::nullopt;
  return p;
}

std::uint32_t X11Windows::Pid(Window w) {
  const auto p = Read(w, netWmPid_, XA_CARDINAL, 1);
  if (!p || p->type != XA_CARDINAL || p->format != 32 || p->items != 1) return 0;
  // Format 32 properties come as longs.
  unsigned long pid = 0;
  std::memcpy(&pid, p->bytes.data(), sizeof pid);
  return static_cast<std::uint32_t>(pid);
}

std::string X11Windows::Title(Window w) {
  if (const auto p = Read(w, netWmName_, utf8_, 1024); p && p->type == utf8_ && p->format == 8 && !p->bytes.empty()) {
    return p->bytes;
  }
  std::string title;
  XTextProperty prop{};
  if (XGetWMName(d_, w, &prop) && prop.value) {
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(d_, &prop, &list, &count) >= Success && count > 0 && list) title = list[0];
    if (list) XFreeStringList(list);
    XFree(prop.value);
  }
  return title;
}

std::string X11Windows::Type(Window w) {
  const auto p = Read(w, netWmType_, XA_ATOM, 1);
  if (!p || p->type != XA_ATOM || p->format != 32 || p->items < 1) return "";
  unsigned long atom = 0;
  std::memcpy(&atom, p->bytes.data(), sizeof atom);
  char* name = XGetAtomName(d_, static_cast<Atom>(atom));
  if (!name) return "";
  std::string type = name;
  XFree(name);
  const std::string prefix = "_NET_WM_WINDOW_TYPE_";
  if (type.rfind(prefix, 0) == 0) type = type.substr(prefix.size());
  for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return type;
}

TopWindow X11Windows::Describe(Window w) {
  TopWindow t;
  t.client = w;
  t.pid = Pid(w);
  t.title = Title(w);
  t.type = Type(w);
  XWindowAttributes attrs{};
  Window child = 0;
  if (XGetWindowAttributes(d_, w, &attrs) && XTranslateCoordinates(d_, w, root_, 0, 0, &t.x, &t.y, &child)) {
    t.width = attrs.width;
    t.height = attrs.height;
    t.unmanaged = attrs.override_redirect;
  }
  if (const auto p = Read(w, gtkFrameExtents_, XA_CARDINAL, 4);
      p && p->type == XA_CARDINAL && p->format == 32 && p->items == 4) {
    long v[4] = {};
    std::memcpy(v, p->bytes.data(), sizeof v);
    t.insetLeft = static_cast<int>(v[0]);
    t.insetRight = static_cast<int>(v[1]);
    t.insetTop = static_cast<int>(v[2]);
    t.insetBottom = static_cast<int>(v[3]);
    t.insetsKnown = true;
  }
  return t;
}

}  // namespace orv::lin::reader
