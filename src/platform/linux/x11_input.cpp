#include "platform/linux/x11_input.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <array>
#include <vector>

namespace orv::lin {

namespace {

class X11PointerAndKeys final : public PointerAndKeys {
 public:
  explicit X11PointerAndKeys(Display* display) : display_(display), root_(DefaultRootWindow(display)) {
    int event = 0, error = 0;
    int major = 2, minor = 2;
    if (XQueryExtension(display_, "XInputExtension", &xiOpcode_, &event, &error) &&
        XIQueryVersion(display_, &major, &minor) == Success) {
      std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> bits{};
      XIEventMask mask{XIAllMasterDevices, static_cast<int>(bits.size()), bits.data()};
      XISetMask(bits.data(), XI_RawKeyPress);
      XISetMask(bits.data(), XI_RawKeyRelease);
      XISetMask(bits.data(), XI_RawButtonPress);
      XISetMask(bits.data(), XI_RawButtonRelease);
      XISetMask(bits.data(), XI_RawMotion);
      XISelectEvents(display_, root_, &mask, 1);
      XFlush(display_);
    } else {
      xiOpcode_ = -1;
    }
    LearnKeycodes();
  }
  ~X11PointerAndKeys() override { XCloseDisplay(display_); }

  std::optional<ScreenPoint> Pointer() override {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display_, root_, &root, &child, &rootX, &rootY, &winX, &winY, &mask)) return std::nullopt;
    return ScreenPoint{rootX, rootY};
  }

  std::optional<KeyState> Key(ModifierKey key) override {
    DrainPresses();
    char keys[32] = {};
    if (!XQueryKeymap(display_, keys)) return std::nullopt;
    const int k = key == ModifierKey::Control ? 0 : 1;
    KeyState state;
    for (const KeyCode code : keycodes_[k]) {
      if (code != 0 && (keys[code / 8] & (1 << (code % 8)))) state.down = true;
    }
    // A press is counted once, when it happens, however long the key is held. Without
    // raw key events (no XInput 2) a key found down that was up at the last question is
    // the best that can be told.
    state.pressedSinceLastAsked = xiOpcode_ >= 0 ? pressed_[k] : state.down && !wasDown_[k];
    pressed_[k] = false;
    wasDown_[k] = state.down;
    return state;
  }

  std::optional<KeyState> LeftButton() override {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display_, root_, &root, &child, &rootX, &rootY, &winX, &winY, &mask)) return std::nullopt;
    KeyState state;
    state.down = (mask & Button1Mask) != 0;
    state.pressedSinceLastAsked = state.down && !leftWasDown_;
    leftWasDown_ = state.down;
    return state;
  }

  bool TakeActivity() override {
    DrainPresses();
    const bool any = activity_;
    activity_ = false;
    return any;
  }

  void Drain() override { DrainPresses(); }

  int ConnectionFd() const override { return ConnectionNumber(display_); }

  std::optional<ScreenSize> Screen() override {
    const int screen = DefaultScreen(display_);
    return ScreenSize{DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
  }

 private:
  void LearnKeycodes() {
    keycodes_[0] = {XKeysymToKeycode(display_, XK_Control_L), XKeysymToKeycode(display_, XK_Control_R)};
    keycodes_[1] = {XKeysymToKeycode(display_, XK_Shift_L), XKeysymToKeycode(display_, XK_Shift_R)};
  }

  // Takes the raw key presses the server has sent since the last question; only Control
  // and Shift leave a mark.
  void DrainPresses() {
    while (XPending(display_) > 0) {
      XEvent ev;
      XNextEvent(display_, &ev);
      if (ev.type == MappingNotify) {
        XRefreshKeyboardMapping(&ev.xmapping);
        LearnKeycodes();
        continue;
      }
      if (ev.type != GenericEvent || ev.xcookie.extension != xiOpcode_) continue;
      if (!XGetEventData(display_, &ev.xcookie)) continue;
      activity_ = true;
      if (ev.xcookie.evtype == XI_RawKeyPress) {
        const auto* raw = static_cast<const XIRawEvent*>(ev.xcookie.data);
        for (int k = 0; k < 2; ++k) {
          for (const KeyCode code : keycodes_[k]) {
            if (code != 0 && raw->detail == code) pressed_[k] = true;
          }
        }
      }
      XFreeEventData(display_, &ev.xcookie);
    }
  }

  Display* display_;
  Window root_;
  int xiOpcode_ = -1;
  std::array<std::array<KeyCode, 2>, 2> keycodes_{};
  std::array<bool, 2> pressed_{};
  std::array<bool, 2> wasDown_{};
  bool leftWasDown_ = false;
  bool activity_ = false;
};

}  // namespace

std::unique_ptr<PointerAndKeys> PointerAndKeys::Open(const std::string& display, std::string* error) {
  Display* d = XOpenDisplay(display.empty() ? nullptr : display.c_str());
  if (!d) {
    if (error) *error = "cannot open the X display " + (display.empty() ? std::string("$DISPLAY") : display);
    return nullptr;
  }
  return std::make_unique<X11PointerAndKeys>(d);
}

}  // namespace orv::lin
