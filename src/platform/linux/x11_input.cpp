#include "platform/linux/x11_input.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XI2proto.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/record.h>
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
  ~X11PointerAndKeys() override {
    // The recording ends first (the recording's connection answers nothing else until then),
    // then its connection closes.
    if (warps_) {
      XRecordDisableContext(display_, warpContext_);
      XRecordFreeContext(display_, warpContext_);
      XSync(display_, False);
      XCloseDisplay(warps_);
    }
    XCloseDisplay(display_);
  }

  // A pointer moved by another program (XWarpPointer, XIWarpPointer) makes no raw event: the
  // warp requests of every client are recorded (the RECORD extension) on a connection of
  // their own, whose descriptor becomes readable when one comes.
  void WatchWarps(const char* displayName) {
    int major = 0, minor = 0;
    if (!XRecordQueryVersion(display_, &major, &minor)) return;
    XRecordRange* ranges[2] = {XRecordAllocRange(), XRecordAllocRange()};
    if (!ranges[0] || !ranges[1]) {
      XFree(ranges[0]);
      XFree(ranges[1]);
      return;
    }
    ranges[0]->core_requests.first = ranges[0]->core_requests.last = X_WarpPointer;
    int count = 1;
    if (xiOpcode_ >= 0) {
      ranges[1]->ext_requests.ext_major.first = ranges[1]->ext_requests.ext_major.last =
          static_cast<unsigned char>(xiOpcode_);
      ranges[1]->ext_requests.ext_minor.first = ranges[1]->ext_requests.ext_minor.last = X_XIWarpPointer;
      count = 2;
    }
    XRecordClientSpec clients = XRecordAllClients;
    warpContext_ = XRecordCreateContext(display_, 0, &clients, 1, ranges, count);
    XFree(ranges[0]);
    XFree(ranges[1]);
    if (!warpContext_) return;
    XSync(display_, False);
    warps_ = XOpenDisplay(displayName);
    if (!warps_ || !XRecordEnableContextAsync(warps_, warpContext_, &X11PointerAndKeys::OnRecorded,
                                              reinterpret_cast<XPointer>(this))) {
      if (warps_) XCloseDisplay(warps_);
      warps_ = nullptr;
      XRecordFreeContext(display_, warpContext_);
      warpContext_ = 0;
      return;
    }
    XFlush(warps_);
  }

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
    DrainWarps();
    const bool any = activity_;
    activity_ = false;
    return any;
  }

  void Drain() override {
    DrainPresses();
    DrainWarps();
  }

  int ConnectionFd() const override { return ConnectionNumber(display_); }
  int WarpFd() const override { return warps_ ? ConnectionNumber(warps_) : -1; }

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

  void DrainWarps() {
    if (warps_) XRecordProcessReplies(warps_);
  }

  static void OnRecorded(XPointer self, XRecordInterceptData* data) {
    if (data->category == XRecordFromClient) reinterpret_cast<X11PointerAndKeys*>(self)->activity_ = true;
    XRecordFreeData(data);
  }

  Display* display_;
  Display* warps_ = nullptr;
  XRecordContext warpContext_ = 0;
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
  auto input = std::make_unique<X11PointerAndKeys>(d);
  input->WatchWarps(display.empty() ? nullptr : display.c_str());
  return input;
}

}  // namespace orv::lin
