#include "platform/linux/x11_clicks.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <array>

namespace orv::lin {

namespace {

class X11ClickWatcher final : public ClickWatcher {
 public:
  X11ClickWatcher(Display* display, int xiOpcode)
      : display_(display), root_(DefaultRootWindow(display)), xiOpcode_(xiOpcode) {
    std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> bits{};
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(bits.size()), bits.data()};
    XISetMask(bits.data(), XI_RawButtonPress);
    XISetMask(bits.data(), XI_RawButtonRelease);
    XISelectEvents(display_, root_, &mask, 1);
    LearnMapping();
    XFlush(display_);
  }
  ~X11ClickWatcher() override { XCloseDisplay(display_); }

  int ConnectionFd() const override { return ConnectionNumber(display_); }
  void SetLimits(const DoubleClickLimits& limits) override { limits_ = limits; }

  std::vector<ClickEvent> TakeEvents() override {
    std::vector<ClickEvent> out;
    while (XPending(display_) > 0) {
      XEvent ev;
      XNextEvent(display_, &ev);
      if (ev.type == MappingNotify) {
        if (ev.xmapping.request == MappingPointer) LearnMapping();
        continue;
      }
      if (ev.type != GenericEvent || ev.xcookie.extension != xiOpcode_) continue;
      if (!XGetEventData(display_, &ev.xcookie)) continue;
      const int type = ev.xcookie.evtype;
      if (type == XI_RawButtonPress || type == XI_RawButtonRelease) {
        const auto* raw = static_cast<const XIRawEvent*>(ev.xcookie.data);
        const auto button = LogicalButton(static_cast<std::uint32_t>(raw->detail),
                                          std::span<const std::uint8_t>(map_.data(), mapSize_));
        if (button) {
          const bool down = type == XI_RawButtonPress;
          const auto [x, y] = PointerNow();
          out.push_back(pairer_.Report(*button, down, x, y, static_cast<std::uint32_t>(raw->time), limits_));
        }
      }
      XFreeEventData(display_, &ev.xcookie);
    }
    return out;
  }

 private:
  void LearnMapping() {
    const int n = XGetPointerMapping(display_, map_.data(), static_cast<int>(map_.size()));
    mapSize_ = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (mapSize_ > map_.size()) mapSize_ = map_.size();
  }

  std::pair<std::int32_t, std::int32_t> PointerNow() {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display_, root_, &root, &child, &rootX, &rootY, &winX, &winY, &mask)) return {0, 0};
    return {rootX, rootY};
  }

  Display* display_;
  Window root_;
  int xiOpcode_;
  std::array<unsigned char, 256> map_{};
  std::size_t mapSize_ = 0;
  DoubleClickLimits limits_;
  ClickPairer pairer_;
};

}  // namespace

std::unique_ptr<ClickWatcher> ClickWatcher::Open(const std::string& display, std::string* error) {
  Display* d = XOpenDisplay(display.empty() ? nullptr : display.c_str());
  if (!d) {
    if (error) *error = "cannot open the X display " + (display.empty() ? std::string("$DISPLAY") : display);
    return nullptr;
  }
  int opcode = 0, event = 0, err = 0;
  int major = 2, minor = 2;
  if (!XQueryExtension(d, "XInputExtension", &opcode, &event, &err) || XIQueryVersion(d, &major, &minor) != Success ||
      major < 2 || (major == 2 && minor < 1)) {
    if (error) *error = "the X display has no XInput 2.1 or later, so clicks cannot be heard";
    XCloseDisplay(d);
    return nullptr;
  }
  return std::make_unique<X11ClickWatcher>(d, opcode);
}

}  // namespace orv::lin
