#include "platform/linux/atspi_reader.h"

#include "platform/linux/pure/hit_testing.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <atspi/atspi.h>

#include <chrono>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace orv::lin {

namespace {

using Clock = std::chrono::steady_clock;

// A window can vanish between two questions; Xlib's default handler would end the
// process for that.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

void FreeRange(AtspiTextRange* r) {
  if (!r) return;
  g_free(r->content);
  g_free(r);
}

std::string TakeString(gchar* s) {
  std::string out = s ? s : "";
  g_free(s);
  return out;
}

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
  std::optional<TopWindow> At(int x, int y) {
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

 private:
  struct Property {
    Atom type = None;
    int format = 0;
    std::string bytes;
    unsigned long items = 0;
  };

  // A window property's value, up to `longs` 32-bit units of it.
  std::optional<Property> Read(Window w, Atom property, Atom type, long longs) {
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

  bool HasProperty(Window w, Atom property) { return Read(w, property, AnyPropertyType, 0).has_value(); }

  std::uint32_t Pid(Window w) {
    const auto p = Read(w, netWmPid_, XA_CARDINAL, 1);
    if (!p || p->type != XA_CARDINAL || p->format != 32 || p->items != 1) return 0;
    // Format 32 properties come as longs.
    unsigned long pid = 0;
    std::memcpy(&pid, p->bytes.data(), sizeof pid);
    return static_cast<std::uint32_t>(pid);
  }

  std::string Title(Window w) {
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

  // The window's first type, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU" as "dropdown_menu".
  std::string Type(Window w) {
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

  TopWindow Describe(Window w) {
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

  Display* d_;
  Window root_;
  Atom wmState_ = 0, netWmPid_ = 0, netWmName_ = 0, netWmType_ = 0, utf8_ = 0, gtkFrameExtents_ = 0;
};

// One lookup's calls into an application: the first that fails ends the lookup. libatspi
// does not report every time-out as an error (a name read from an application that does not
// answer comes back empty after twice the time-out, without one): a call that took most of
// the time-out is taken for one that was not answered.
class Calls {
 public:
  explicit Calls(int timeoutMs) : timeoutMs_(timeoutMs) {}
  template <typename F>
  auto Run(F&& call) {
    return Call(std::forward<F>(call), true);
  }
  // A call that an object may refuse (an interface it lacks, a relation it does not have):
  // an error is an empty answer and the lookup goes on; only a call that was not answered
  // in time ends it.
  template <typename F>
  auto Try(F&& call) {
    return Call(std::forward<F>(call), false);
  }
  bool failed() const { return failed_; }
  bool timedOut() const { return timedOut_; }
  void MarkUnanswered() { failed_ = timedOut_ = true; }

 private:
  template <typename F>
  auto Call(F&& call, bool errorEnds) -> std::optional<decltype(call(static_cast<GError**>(nullptr)))> {
    if (failed_) return std::nullopt;
    GError* error = nullptr;
    const auto t0 = Clock::now();
    auto value = call(&error);
    const bool slow = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() >= timeoutMs_ * 0.8;
    if (error) g_error_free(error);
    if (error || slow) {
      if (slow || errorEnds) {
        failed_ = true;
        timedOut_ = slow;
      }
      if constexpr (std::is_pointer_v<decltype(value)>) {
        if (value) Release(value);
      }
      return std::nullopt;
    }
    return value;
  }
  static void Release(AtspiAccessible* a) { g_object_unref(a); }
  static void Release(AtspiRect* r) { g_free(r); }
  static void Release(gchar* s) { g_free(s); }
  static void Release(GArray* a) { g_array_free(a, TRUE); }
  static void Release(AtspiTextRange* r) { FreeRange(r); }
  static void Release(AtspiStateSet* s) { g_object_unref(s); }

  int timeoutMs_;
  bool failed_ = false;
  bool timedOut_ = false;
};

class Reader final : public AtspiReader {
 public:
  Reader(Display* d, const AtspiReaderOptions& options) : windows_(d), options_(options) {}
  ~Reader() override {
    ForgetFrames();
    for (auto& [pid, app] : apps_) g_object_unref(app);
  }

  AccessibleAtPoint At(std::int32_t x, std::int32_t y, const std::optional<WindowAtPoint>& window) override {
    const auto t0 = Clock::now();
    AccessibleAtPoint a;
    a.x = x;
    a.y = y;
    Lookup(a, window);
    a.helperMicroseconds = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count());
    return a;
  }

 private:
  // The window a compositor named (Wayland): every toolkit answers there in its window's
  // coordinates, measured from the window's content. It is known by its process and its size,
  // so that the top-level accessible found for it is found again while it stays as it is.
  static TopWindow NamedWindow(const WindowAtPoint& w) {
    TopWindow t;
    std::uint64_t key = 1469598103934665603ull;
    const std::uint64_t parts[] = {w.pid, static_cast<std::uint32_t>(w.width), static_cast<std::uint32_t>(w.height)};
    for (const std::uint64_t part : parts) {
      key = (key ^ part) * 1099511628211ull;
    }
    t.client = static_cast<Window>(key | 1);
    t.pid = w.pid;
    t.x = w.x;
    t.y = w.y;
    t.width = w.width;
    t.height = w.height;
    t.insetsKnown = true;
    return t;
  }

  void Lookup(AccessibleAtPoint& a, const std::optional<WindowAtPoint>& window) {
    namedWindow_ = window.has_value();
    const auto top = window ? std::optional<TopWindow>(NamedWindow(*window)) : windows_.At(a.x, a.y);
    if (!top) {
      a.status = LookupStatus::NoWindow;
      return;
    }
    a.pid = top->pid;
    a.windowTitle = top->title;
    a.windowId = top->client;
    a.windowType = top->type;
    a.status = LookupStatus::NoAccessible;
    if (!top->pid) return;
    const auto hung = hungUntil_.find(top->pid);
    if (hung != hungUntil_.end()) {
      if (Clock::now() < hung->second) {
        a.status = LookupStatus::Unanswered;
        return;
      }
      hungUntil_.erase(hung);
    }
    Calls calls(options_.callTimeoutMs);
    AtspiAccessible* app = Application(calls, top->pid);
    if (!app) {
      Finish(calls, a);
      return;
    }
    // An application's name is asked once (each call costs GTK 4 up to a frame's time).
    if (const auto named = appNames_.find(top->pid); named != appNames_.end()) {
      a.application = named->second;
    } else {
      a.application = TakeString(calls.Run([&](GError** e) { return atspi_accessible_get_name(app, e); }).value_or(nullptr));
      if (!calls.failed()) appNames_[top->pid] = a.application;
    }
    // An open menu is a window of its own above the others, but hit testing answers with
    // what lies beneath it: its items are found among the showing ones instead.
    if (top->unmanaged || top->type == "dropdown_menu" || top->type == "popup_menu" || top->type == "menu") {
      if (AtspiAccessible* item = MenuItemAt(calls, app, a.x, a.y)) {
        Describe(calls, item, {}, a);
        a.kind = ObjectKind::MenuItem;
        g_object_unref(item);
        Finish(calls, a);
        return;
      }
    }
    origin_ = {};
    boxBudget_ = kBoxBudget;
    AtspiAccessible* frame = Frame(calls, app, *top, a.x, a.y);
    if (!frame) {
      Finish(calls, a);
      return;
    }
    a.frameName = TakeString(calls.Try([&](GError** e) { return atspi_accessible_get_name(frame, e); }).value_or(nullptr));
    // The way down from the top-level accessible; each holds a reference.
    std::vector<AtspiAccessible*> path{frame};
    Descend(calls, path, a.x, a.y);
    AtspiAccessible* deepest = path.back();
    path.pop_back();
    deepest = ButtonAround(calls, deepest, path);
    deepest = HolderOfStaticText(calls, deepest, path);
    if (AtspiAccessible* bar = ScrollBarOver(calls, deepest, path, a.x, a.y)) {
      path.push_back(deepest);
      deepest = bar;
    } else if (Role(calls, deepest) == ATSPI_ROLE_FILLER) {
      // Qt's text views answer with their viewport, a nameless box over the text (and skip
      // the text itself on the way down): the text is the box's parent.
      auto parent = calls.Try([&](GError** e) { return atspi_accessible_get_parent(deepest, e); });
      if (parent && *parent) {
        const auto parentRole = Role(calls, *parent);
        if (parentRole && IsTextRole(*parentRole) && HasText(*parent)) {
          path.push_back(deepest);
          deepest = *parent;
        } else {
          g_object_unref(*parent);
        }
      }
    }
    Describe(calls, deepest, path, a);
    g_object_unref(deepest);
    for (AtspiAccessible* p : path) g_object_unref(p);
    if (calls.failed()) ForgetFrame(top->client);
    Finish(calls, a);
  }

  // Down from the top-level accessible (path's only element) to the deepest object at the
  // point, by the toolkit's own hit test; where a container that hides its children from hit
  // testing answers with itself or with nothing, by the boxes of its showing children.
  void Descend(Calls& calls, std::vector<AtspiAccessible*>& path, int x, int y) {
    for (int depth = 0; depth < 64 && !calls.failed(); ++depth) {
      AtspiAccessible* here = path.back();
      AtspiAccessible* next = nullptr;
      if (AtspiComponent* component = atspi_accessible_get_component_iface(here)) {
        auto child = calls.Run([&](GError** e) {
          return atspi_component_get_accessible_at_point(component, AskX(x), AskY(y), Coords(), e);
        });
        g_object_unref(component);
        if (child && *child) {
          if (*child == here) {
            g_object_unref(*child);
          } else if (namedWindow_ && !windowCoordinates_ && !Showing(calls, *child)) {
            // On Wayland Qt places a closed menu's items in the menu's own window, whose
            // coordinates start at 0, 0 as every window's do: over the menu bar its hit test
            // answers with an item that does not show. The object asked is what lies there.
            g_object_unref(*child);
            break;
          } else {
            next = *child;
          }
        }
      }
      // GTK 4's own hit test stops short at times (over an entry it can answer with the
      // window): there the children's boxes are asked, for that level only.
      if (!next && !calls.failed()) {
        next = windowCoordinates_ ? ChildByBoxes(calls, here, x, y, true) : HiddenChildAt(calls, here, x, y);
      }
      if (!next) break;
      path.push_back(next);
    }
  }

  // GTK 4's hit test goes on into a button's parts (its label, its indicator, its icon): the
  // part stands for the button around it, as the button hides them in every other toolkit.
  AtspiAccessible* ButtonAround(Calls& calls, AtspiAccessible* deepest, std::vector<AtspiAccessible*>& path) {
    if (!windowCoordinates_) return deepest;
    const auto r = Role(calls, deepest);
    if (!r || !IsRowContent(*r)) return deepest;
    // GTK 4's hit test can answer with the part itself, past the button: asked by parent.
    AtspiAccessible* p = deepest;
    g_object_ref(p);
    for (int up = 0; up < 3; ++up) {
      auto parent = calls.Try([&](GError** e) { return atspi_accessible_get_parent(p, e); });
      g_object_unref(p);
      if (!parent || !*parent) return deepest;
      p = *parent;
      const auto pr = Role(calls, p);
      if (pr && IsButtonRole(*pr)) {
        g_object_unref(deepest);
        // What lay between the button and the part is no longer on the way down.
        while (!path.empty() && path.size() > 1 && path.back() != p) {
          const bool above = std::find(path.begin(), path.end(), p) != path.end();
          if (!above) break;
          g_object_unref(path.back());
          path.pop_back();
        }
        if (!path.empty() && path.back() == p) {
          path.pop_back();
          g_object_unref(p);  // the path's reference; the parent's own is kept
        }
        return p;
      }
      if (!pr || !IsRowContent(*pr)) break;
    }
    g_object_unref(p);
    return deepest;
  }

  // Chromium's hit test answers with the run of text inside a paragraph, a table cell, a
  // heading or a list item: the object that holds the run is what lies there (a paragraph is
  // read line then word, a cell as the table's entry).
  AtspiAccessible* HolderOfStaticText(Calls& calls, AtspiAccessible* deepest, std::vector<AtspiAccessible*>& path) {
    if (Role(calls, deepest) != ATSPI_ROLE_STATIC) return deepest;
    auto parent = calls.Try([&](GError** e) { return atspi_accessible_get_parent(deepest, e); });
    if (!parent || !*parent) return deepest;
    const auto r = Role(calls, *parent);
    if (!r || !(*r == ATSPI_ROLE_PARAGRAPH || *r == ATSPI_ROLE_TABLE_CELL || *r == ATSPI_ROLE_HEADING ||
                *r == ATSPI_ROLE_LIST_ITEM || *r == ATSPI_ROLE_COLUMN_HEADER)) {
      g_object_unref(*parent);
      return deepest;
    }
    g_object_unref(deepest);
    if (!path.empty() && path.back() == *parent) {
      g_object_unref(path.back());  // the path's reference; the parent's own is kept
      path.pop_back();
    }
    return *parent;
  }

  // Containers whose hit test does not reach their children: a notebook's page tab list
  // (GTK answers with the list over the page), its page tab (whose box GTK 3 does not know:
  // -1, -1, -1, -1), a scrolled window, a viewport or a panel (Chromium's window answers with
  // the panel around its own title bar buttons).
  static bool HidesChildren(AtspiRole r) {
    return r == ATSPI_ROLE_PAGE_TAB_LIST || r == ATSPI_ROLE_PAGE_TAB || r == ATSPI_ROLE_SCROLL_PANE ||
           r == ATSPI_ROLE_VIEWPORT || r == ATSPI_ROLE_PANEL;
  }

  // The showing child of such a container that holds the point (a page tab list's showing
  // tab when its box is unknown: the page inside it is looked at next); nullptr when none.
  AtspiAccessible* HiddenChildAt(Calls& calls, AtspiAccessible* container, int x, int y) {
    const auto role = Role(calls, container);
    if (!role || !HidesChildren(*role)) return nullptr;
    return ChildByBoxes(calls, container, x, y, *role == ATSPI_ROLE_PAGE_TAB_LIST);
  }

  struct Children {
    std::vector<AtspiAccessible*> objects;
    std::vector<ChildBox> boxes;
    ~Children() {
      for (AtspiAccessible* o : objects) g_object_unref(o);
    }
    AtspiAccessible* Take(int i) {
      AtspiAccessible* o = objects[static_cast<std::size_t>(i)];
      objects.erase(objects.begin() + i);
      boxes.erase(boxes.begin() + i);
      return o;
    }
  };

  Children ChildrenWithBoxes(Calls& calls, AtspiAccessible* container) {
    Children c;
    const gint n = calls.Try([&](GError** e) { return atspi_accessible_get_child_count(container, e); }).value_or(0);
    for (gint i = 0; i < n && i < 64 && !calls.failed() && boxBudget_ > 0; ++i, --boxBudget_) {
      auto child = calls.Try([&](GError** e) { return atspi_accessible_get_child_at_index(container, i, e); });
      if (!child || !*child) continue;
      ChildBox b;
      if (windowCoordinates_) {
        // GTK 4 marks nothing as showing: what it hides has an empty box (and a call less).
        b.showing = true;
      } else {
        AtspiStateSet* states =
            calls.Run([&](GError**) { return atspi_accessible_get_state_set(*child); }).value_or(nullptr);
        b.showing = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
        if (states) g_object_unref(states);
      }
      if (const auto r = Extents(calls, *child)) {
        b.box = {r->x, r->y, r->width, r->height};
      } else {
        b.box = {0, 0, -1, -1};
      }
      c.objects.push_back(*child);
      c.boxes.push_back(b);
    }
    return c;
  }

  // The child of the container whose box holds the point, the smallest when several do;
  // else, `intoUnknown`, a showing child whose box is unknown (a page tab, GTK 4's stack
  // page) and one of whose own children holds the point. nullptr when none.
  AtspiAccessible* ChildByBoxes(Calls& calls, AtspiAccessible* container, int x, int y, bool intoUnknown) {
    Children c = ChildrenWithBoxes(calls, container);
    if (calls.failed()) return nullptr;
    const int holding = ChildAtPoint(c.boxes, x, y, false);
    if (holding >= 0) return c.Take(holding);
    if (!intoUnknown) return nullptr;
    for (int i = 0, looked = 0; i < static_cast<int>(c.boxes.size()) && looked < 8; ++i) {
      if (!c.boxes[static_cast<std::size_t>(i)].showing || !Unknown(c.boxes[static_cast<std::size_t>(i)].box)) continue;
      ++looked;
      Children inner = ChildrenWithBoxes(calls, c.objects[static_cast<std::size_t>(i)]);
      if (calls.failed()) return nullptr;
      if (ChildAtPoint(inner.boxes, x, y, false) >= 0) return c.Take(i);
    }
    return nullptr;
  }

  // The top-level accessible of the X window under the point, the one found for the window
  // before when there is one (asking every top-level of an application for its box costs
  // a call each, and GTK 4 answers slowly); sets where the application's coordinates lie.
  AtspiAccessible* Frame(Calls& calls, AtspiAccessible* app, const TopWindow& top, int x, int y) {
    windowCoordinates_ = WindowCoordinates(calls, app, top.pid);
    const auto known = frames_.find(top.client);
    if (known != frames_.end()) {
      if (known->second.pid == top.pid) {
        if (const auto r = RawExtents(calls, known->second.frame, false)) {
          origin_ = OriginFor(*r, top);
          g_object_ref(known->second.frame);
          return known->second.frame;
        }
      }
      ForgetFrame(top.client);
      if (calls.failed()) return nullptr;
    }
    bool sure = false;
    AtspiAccessible* frame = TopLevel(calls, app, top, x, y, &sure);
    if (frame && sure && !calls.failed()) {
      g_object_ref(frame);
      frames_[top.client] = {top.pid, frame};
    }
    return frame;
  }

  void ForgetFrame(Window w) {
    const auto known = frames_.find(w);
    if (known == frames_.end()) return;
    g_object_unref(known->second.frame);
    frames_.erase(known);
  }

  void ForgetFrames() {
    for (auto& [w, f] : frames_) g_object_unref(f.frame);
    frames_.clear();
  }

  // Whether the application answers in its windows' coordinates (GTK 4), asked once.
  bool WindowCoordinates(Calls& calls, AtspiAccessible* app, std::uint32_t pid) {
    const auto known = toolkits_.find(pid);
    if (known != toolkits_.end()) return known->second;
    const std::string name =
        TakeString(calls.Try([&](GError** e) { return atspi_accessible_get_toolkit_name(app, e); }).value_or(nullptr));
    const std::string version =
        TakeString(calls.Try([&](GError** e) { return atspi_accessible_get_toolkit_version(app, e); }).value_or(nullptr));
    const bool window = AnswersInWindowCoordinates(name, version);
    if (!calls.failed()) toolkits_[pid] = window;
    return window;
  }

  Offset OriginFor(const AtspiRect& frame, const TopWindow& top) const {
    if (namedWindow_) {
      const Insets decoration =
          DecorationInsets({frame.x, frame.y, frame.width, frame.height}, {top.x, top.y, top.width, top.height});
      return {top.x + decoration.left - frame.x, top.y + decoration.top - frame.y};
    }
    const Insets insets{top.insetLeft, top.insetRight, top.insetTop, top.insetBottom};
    return ToolkitOrigin(AskInWindow(), {frame.x, frame.y, frame.width, frame.height},
                         {top.x, top.y, top.width, top.height}, top.insetsKnown ? &insets : nullptr);
  }

  // The object's box as the toolkit reports it; an error ends the lookup when `errorEnds`.
  std::optional<AtspiRect> RawExtents(Calls& calls, AtspiAccessible* obj, bool errorEnds = true) {
    AtspiComponent* component = atspi_accessible_get_component_iface(obj);
    if (!component) return std::nullopt;
    const auto ask = [&](GError** e) { return atspi_component_get_extents(component, Coords(), e); };
    auto rect = errorEnds ? calls.Run(ask) : calls.Try(ask);
    g_object_unref(component);
    if (!rect || !*rect) return std::nullopt;
    const AtspiRect r = **rect;
    g_free(*rect);
    return r;
  }

  void Finish(const Calls& calls, AccessibleAtPoint& a) {
    if (!calls.failed()) return;
    if (calls.timedOut()) {
      a.status = LookupStatus::Unanswered;
      hungUntil_[a.pid] = Clock::now() + std::chrono::milliseconds(options_.hungBackoffMs);
    } else if (a.status != LookupStatus::Found) {
      a.status = LookupStatus::NoAccessible;
    }
  }

  static bool IsMenuRole(AtspiRole r) {
    return r == ATSPI_ROLE_MENU_ITEM || r == ATSPI_ROLE_CHECK_MENU_ITEM || r == ATSPI_ROLE_RADIO_MENU_ITEM ||
           r == ATSPI_ROLE_TEAROFF_MENU_ITEM || r == ATSPI_ROLE_MENU;
  }
  static bool IsEntryRole(AtspiRole r) {
    return r == ATSPI_ROLE_TABLE_CELL || r == ATSPI_ROLE_LIST_ITEM || r == ATSPI_ROLE_TREE_ITEM ||
           r == ATSPI_ROLE_TABLE_ROW;
  }
  static bool IsListRole(AtspiRole r) {
    return r == ATSPI_ROLE_TABLE || r == ATSPI_ROLE_TREE_TABLE || r == ATSPI_ROLE_TREE || r == ATSPI_ROLE_LIST ||
           r == ATSPI_ROLE_LIST_BOX;
  }
  static bool IsTextRole(AtspiRole r) {
    return r == ATSPI_ROLE_TEXT || r == ATSPI_ROLE_ENTRY || r == ATSPI_ROLE_PASSWORD_TEXT ||
           r == ATSPI_ROLE_TERMINAL || r == ATSPI_ROLE_PARAGRAPH || r == ATSPI_ROLE_DOCUMENT_TEXT ||
           r == ATSPI_ROLE_SPIN_BUTTON || r == ATSPI_ROLE_EDITBAR;
  }
  static bool IsButtonRole(AtspiRole r) {
    return r == ATSPI_ROLE_PUSH_BUTTON || r == ATSPI_ROLE_TOGGLE_BUTTON || r == ATSPI_ROLE_CHECK_BOX ||
           r == ATSPI_ROLE_RADIO_BUTTON || r == ATSPI_ROLE_PUSH_BUTTON_MENU;
  }
  // What may stand inside a row for the row itself (its text, its picture, its layout box).
  static bool IsRowContent(AtspiRole r) {
    return r == ATSPI_ROLE_LABEL || r == ATSPI_ROLE_FILLER || r == ATSPI_ROLE_ICON || r == ATSPI_ROLE_IMAGE ||
           r == ATSPI_ROLE_STATIC || r == ATSPI_ROLE_PANEL || r == ATSPI_ROLE_SECTION;
  }

  // The coordinates to ask in: GTK 4 answers some questions in screen coordinates with an
  // error (a character's box), and means its window's by either.
  AtspiCoordType Coords() const { return AskInWindow() ? ATSPI_COORD_TYPE_WINDOW : ATSPI_COORD_TYPE_SCREEN; }
  // GTK 4 answers in its window's coordinates everywhere, and every toolkit does in a window
  // the request named (Wayland).
  bool AskInWindow() const { return windowCoordinates_ || namedWindow_; }

  // A screen point in the coordinates the application answers in, and back.
  int AskX(int x) const { return x - origin_.dx; }
  int AskY(int y) const { return y - origin_.dy; }
  AtspiRect OnScreen(AtspiRect r) const {
    r.x += origin_.dx;
    r.y += origin_.dy;
    return r;
  }

  bool Showing(Calls& calls, AtspiAccessible* obj) {
    auto states = calls.Try([&](GError**) { return atspi_accessible_get_state_set(obj); });
    if (!states || !*states) return true;
    const bool showing = atspi_state_set_contains(*states, ATSPI_STATE_SHOWING);
    g_object_unref(*states);
    return showing;
  }

  std::optional<AtspiRole> Role(Calls& calls, AtspiAccessible* obj) {
    return calls.Run([&](GError** e) { return atspi_accessible_get_role(obj, e); });
  }
  std::string Name(Calls& calls, AtspiAccessible* obj) {
    std::string name =
        TakeString(calls.Try([&](GError** e) { return atspi_accessible_get_name(obj, e); }).value_or(nullptr));
    if (windowCoordinates_ && IsWidgetTypeName(name)) name.clear();
    return name;
  }
  std::optional<AtspiRect> Extents(Calls& calls, AtspiAccessible* obj) {
    AtspiComponent* component = atspi_accessible_get_component_iface(obj);
    if (!component) return std::nullopt;
    auto rect = calls.Try([&](GError** e) { return atspi_component_get_extents(component, Coords(), e); });
    g_object_unref(component);
    if (!rect || !*rect) return std::nullopt;
    const AtspiRect r = OnScreen(**rect);
    g_free(*rect);
    return r;
  }
  static bool Holds(const AtspiRect& r, int x, int y) {
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
  }

  // GTK's scroll bars lie over the view they scroll (overlay scrolling), and hit testing
  // answers with the view: near a scrolled pane's right or bottom edge its scroll bars are
  // asked whether they hold the point. The scroll bar, or nullptr.
  AtspiAccessible* ScrollBarOver(Calls& calls, AtspiAccessible* deepest, const std::vector<AtspiAccessible*>& path,
                                 int x, int y) {
    if (Role(calls, deepest) == ATSPI_ROLE_SCROLL_BAR) return nullptr;
    for (std::size_t up = 0; up < 2 && up < path.size(); ++up) {
      AtspiAccessible* pane = path[path.size() - 1 - up];
      if (Role(calls, pane) != ATSPI_ROLE_SCROLL_PANE) continue;
      const auto r = Extents(calls, pane);
      constexpr int kNearEdge = 20;
      if (!r || (x < r->x + r->width - kNearEdge && y < r->y + r->height - kNearEdge)) return nullptr;
      const gint n = calls.Try([&](GError** e) { return atspi_accessible_get_child_count(pane, e); }).value_or(0);
      for (gint i = 0; i < n && i < 4; ++i) {
        auto child = calls.Try([&](GError** e) { return atspi_accessible_get_child_at_index(pane, i, e); });
        if (!child || !*child) continue;
        if (Role(calls, *child) == ATSPI_ROLE_SCROLL_BAR) {
          if (const auto b = Extents(calls, *child); b && Holds(*b, x, y)) return *child;
        }
        g_object_unref(*child);
      }
      return nullptr;
    }
    return nullptr;
  }

  // The showing menu item (or submenu, or separator) of an open menu that holds the point;
  // the smallest one when several do. nullptr when none does.
  AtspiAccessible* MenuItemAt(Calls& calls, AtspiAccessible* app, int x, int y) {
    AtspiCollection* collection = atspi_accessible_get_collection_iface(app);
    if (!collection) return MenuItemByWalking(calls, app, x, y);
    AtspiStateSet* showing = atspi_state_set_new(nullptr);
    atspi_state_set_add(showing, ATSPI_STATE_SHOWING);
    GArray* roles = g_array_new(FALSE, FALSE, sizeof(AtspiRole));
    for (AtspiRole r : {ATSPI_ROLE_MENU_ITEM, ATSPI_ROLE_CHECK_MENU_ITEM, ATSPI_ROLE_RADIO_MENU_ITEM,
                        ATSPI_ROLE_TEAROFF_MENU_ITEM, ATSPI_ROLE_MENU, ATSPI_ROLE_SEPARATOR}) {
      g_array_append_val(roles, r);
    }
    AtspiMatchRule* rule = atspi_match_rule_new(showing, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL,
                                                roles, ATSPI_Collection_MATCH_ANY, nullptr, ATSPI_Collection_MATCH_ALL,
                                                FALSE);
    auto matches = calls.Try([&](GError** e) {
      return atspi_collection_get_matches(collection, rule, ATSPI_Collection_SORT_ORDER_CANONICAL, 512, TRUE, e);
    });
    g_object_unref(rule);
    g_array_free(roles, TRUE);
    g_object_unref(showing);
    g_object_unref(collection);
    if (!matches || !*matches) return calls.failed() ? nullptr : MenuItemByWalking(calls, app, x, y);
    AtspiAccessible* best = nullptr;
    long bestArea = 0;
    for (guint i = 0; i < (*matches)->len; ++i) {
      AtspiAccessible* item = g_array_index(*matches, AtspiAccessible*, i);
      if (calls.failed()) break;
      const auto r = Extents(calls, item);
      if (r && r->width > 0 && r->height > 0 && Holds(*r, x, y)) {
        const long area = static_cast<long>(r->width) * r->height;
        if (!best || area < bestArea) {
          best = item;
          bestArea = area;
        }
      }
    }
    for (guint i = 0; i < (*matches)->len; ++i) {
      AtspiAccessible* item = g_array_index(*matches, AtspiAccessible*, i);
      if (item != best) g_object_unref(item);
    }
    g_array_free(*matches, TRUE);
    return best;
  }

  // For toolkits without the collection question (Qt 5): down from the menu bars of the
  // application's windows through the showing menus only (a closed menu's items do not show).
  AtspiAccessible* MenuItemByWalking(Calls& calls, AtspiAccessible* app, int x, int y) {
    AtspiAccessible* best = nullptr;
    long bestArea = 0;
    int budget = 400;  // calls, at most
    std::vector<AtspiAccessible*> seen;  // released once the walk is over
    std::function<void(AtspiAccessible*, int)> search = [&](AtspiAccessible* node, int depth) {
      const gint n = calls.Try([&](GError** e) { return atspi_accessible_get_child_count(node, e); }).value_or(0);
      for (gint i = 0; i < n && i < 64 && budget > 0 && !calls.failed(); ++i) {
        budget -= 4;
        auto child = calls.Try([&](GError** e) { return atspi_accessible_get_child_at_index(node, i, e); });
        if (!child || !*child) continue;
        AtspiAccessible* c = *child;
        const auto r = Role(calls, c);
        AtspiStateSet* states = atspi_accessible_get_state_set(c);
        const bool showing = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
        if (states) g_object_unref(states);
        seen.push_back(c);
        if (r && showing && (IsMenuRole(*r) || *r == ATSPI_ROLE_SEPARATOR || *r == ATSPI_ROLE_POPUP_MENU)) {
          if (*r != ATSPI_ROLE_POPUP_MENU && depth > 0) {
            const auto box = Extents(calls, c);
            if (box && box->width > 0 && box->height > 0 && Holds(*box, x, y)) {
              const long area = static_cast<long>(box->width) * box->height;
              if (!best || area < bestArea) {
                best = c;
                bestArea = area;
              }
            }
          }
          if (depth < 8 && *r != ATSPI_ROLE_SEPARATOR) search(c, depth + 1);
        }
      }
    };
    const gint frames = calls.Try([&](GError** e) { return atspi_accessible_get_child_count(app, e); }).value_or(0);
    for (gint f = 0; f < frames && f < 16 && !calls.failed(); ++f) {
      auto frame = calls.Try([&](GError** e) { return atspi_accessible_get_child_at_index(app, f, e); });
      if (!frame || !*frame) continue;
      const gint n = calls.Try([&](GError** e) { return atspi_accessible_get_child_count(*frame, e); }).value_or(0);
      for (gint i = 0; i < n && i < 16 && !calls.failed(); ++i) {
        auto child = calls.Try([&](GError** e) { return atspi_accessible_get_child_at_index(*frame, i, e); });
        if (!child || !*child) continue;
        if (Role(calls, *child) == ATSPI_ROLE_MENU_BAR) search(*child, 0);
        g_object_unref(*child);
      }
      g_object_unref(*frame);
    }
    if (best) g_object_ref(best);
    for (AtspiAccessible* o : seen) g_object_unref(o);
    return best;
  }

  // What the object is and says. `path` holds its ancestors from the top-level accessible
  // down to its parent (empty for a menu item found among the showing ones).
  void Describe(Calls& calls, AtspiAccessible* obj, const std::vector<AtspiAccessible*>& path, AccessibleAtPoint& a) {
    const auto role = Role(calls, obj);
    if (!role) return;
    a.status = LookupStatus::Found;
    a.role = static_cast<std::int32_t>(*role);
    a.roleName = TakeString(calls.Run([&](GError** e) { return atspi_accessible_get_role_name(obj, e); }).value_or(nullptr));
    a.localizedRoleName =
        TakeString(calls.Run([&](GError** e) { return atspi_accessible_get_localized_role_name(obj, e); }).value_or(nullptr));
    a.name = TakeString(calls.Run([&](GError** e) { return atspi_accessible_get_name(obj, e); }).value_or(nullptr));
    if (windowCoordinates_ && IsWidgetTypeName(a.name)) a.name.clear();
    a.description =
        TakeString(calls.Run([&](GError** e) { return atspi_accessible_get_description(obj, e); }).value_or(nullptr));
    a.objectId = IdOf(obj);

    AtspiStateSet* states = calls.Run([&](GError**) { return atspi_accessible_get_state_set(obj); }).value_or(nullptr);
    const auto has = [states](AtspiStateType s) { return states && atspi_state_set_contains(states, s); };
    if (has(ATSPI_STATE_CHECKABLE) || *role == ATSPI_ROLE_CHECK_BOX || *role == ATSPI_ROLE_RADIO_BUTTON ||
        *role == ATSPI_ROLE_TOGGLE_BUTTON || *role == ATSPI_ROLE_CHECK_MENU_ITEM ||
        *role == ATSPI_ROLE_RADIO_MENU_ITEM) {
      a.checked = has(ATSPI_STATE_INDETERMINATE) ? 2 : has(ATSPI_STATE_CHECKED) || has(ATSPI_STATE_PRESSED) ? 1 : 0;
    }
    // Every state, for the program to pick what a user needs to hear.
    for (int s = 0; s < ATSPI_STATE_LAST_DEFINED && s < 64; ++s) {
      if (has(static_cast<AtspiStateType>(s))) a.states |= std::uint64_t{1} << s;
    }
    if (has(ATSPI_STATE_HORIZONTAL)) a.orientation = "horizontal";
    if (has(ATSPI_STATE_VERTICAL)) a.orientation = "vertical";
    const bool multiLine = has(ATSPI_STATE_MULTI_LINE);
    const bool singleLine = has(ATSPI_STATE_SINGLE_LINE) && !multiLine;
    if (states) g_object_unref(states);

    // The nearest ancestors' roles, parent first, asked only as far as the kind needs.
    std::vector<AtspiRole> above;
    const auto ancestorRole = [&](std::size_t up) -> std::optional<AtspiRole> {
      while (above.size() <= up && above.size() < path.size() && !calls.failed()) {
        const auto r = Role(calls, path[path.size() - 1 - above.size()]);
        if (!r) return std::nullopt;
        above.push_back(*r);
      }
      if (up < above.size()) return above[up];
      return std::nullopt;
    };

    AtspiAccessible* entry = nullptr;      // the row or icon, when the object is one or lies in one
    AtspiAccessible* container = nullptr;  // the list, table or icon view
    std::size_t containerUp = 0;           // how far above the object the container is (0: itself)
    if (IsMenuRole(*role) || (*role == ATSPI_ROLE_SEPARATOR && path.empty())) {
      a.kind = ObjectKind::MenuItem;
    } else if (a.windowType == "desktop" && path.size() <= 1) {
      // The desktop's own window (a file manager draws the icons on it; PCManFM's are its
      // top-level accessible's children, of no particular role).
      a.kind = ObjectKind::Icon;
      if (path.empty()) {
        container = obj;
      } else {
        entry = obj;
        container = path.back();
        containerUp = 1;
      }
    } else if (*role == ATSPI_ROLE_SCROLL_BAR || ancestorRole(0) == ATSPI_ROLE_SCROLL_BAR) {
      a.kind = ObjectKind::ScrollBar;
    } else if (*role == ATSPI_ROLE_ICON && ancestorRole(0) == ATSPI_ROLE_LAYERED_PANE) {
      a.kind = ObjectKind::Icon;
      entry = obj;
      container = path.back();
      containerUp = 1;
    } else if (*role == ATSPI_ROLE_LAYERED_PANE) {
      a.kind = ObjectKind::Icon;
      container = obj;
    } else if (IsEntryRole(*role)) {
      a.kind = ObjectKind::ListEntry;
      entry = obj;
    } else if (IsListRole(*role)) {
      a.kind = ObjectKind::ListEntry;
      container = obj;
    } else if (IsRowContent(*role)) {
      // A label or picture inside a row stands for the row (a list box's rows hold labels).
      for (std::size_t up = 0; up < 3; ++up) {
        const auto r = ancestorRole(up);
        if (!r || !(IsEntryRole(*r) || IsRowContent(*r))) break;
        if (IsEntryRole(*r)) {
          a.kind = ObjectKind::ListEntry;
          entry = path[path.size() - 1 - up];
          break;
        }
      }
    }
    if (a.kind == ObjectKind::Other) {
      if (IsTextRole(*role) && HasText(obj)) {
        a.kind = ObjectKind::TextField;
      } else if (*role == ATSPI_ROLE_SLIDER || *role == ATSPI_ROLE_DIAL) {
        a.kind = ObjectKind::Slider;
      } else if (IsButtonRole(*role)) {
        a.kind = ObjectKind::Button;
      }
    }

    ReadValue(calls, obj, *role, singleLine, multiLine, a);
    if (a.kind == ObjectKind::TextField) {
      if (AtspiText* text = atspi_accessible_get_text_iface(obj)) {
        a.text = ReadText(calls, text, a.x, a.y, multiLine);
        g_object_unref(text);
      }
    }
    if (a.kind == ObjectKind::ListEntry || a.kind == ObjectKind::Icon) {
      if (entry && entry != obj) {
        // The row's own name where it has one, else the text inside it that lay at the point.
        const std::string rowName = Name(calls, entry);
        if (!Blank(rowName)) a.name = rowName;
      }
      if (entry && Blank(a.name)) {
        // A nameless row (a list box's rows are boxes of widgets): its first label.
        a.name = FirstLabel(calls, entry, 2);
        if (!Blank(a.name)) a.nameFrom = NameFrom::Label;
      }
      if (entry && !Worded(a.name)) {
        // A web page's list item: its text, not the bullet that marks it.
        if (const std::string said = WholeText(calls, entry); Worded(said)) {
          a.name = said;
          a.nameFrom = NameFrom::Own;
        }
      }
      if (!container && entry) {
        for (std::size_t up = 0; up < path.size() && up < 4; ++up) {
          AtspiAccessible* p = path[path.size() - 1 - up];
          if (p == entry) continue;
          const auto r = ancestorRole(up);
          if (r && IsListRole(*r)) {
            container = p;
            containerUp = up + 1;
            break;
          }
        }
      }
      a.entry = ReadEntry(calls, entry, container, containerUp, path, a.x, a.kind == ObjectKind::Icon);
      // The view is the window the reading keeps to: moving from entry to entry stays in it.
      if (container) a.containerId = IdOf(container);
    }
    // A GTK 4 button without a name of its own (a column's header) says the label it shows.
    if (windowCoordinates_ && a.kind == ObjectKind::Button && Blank(a.name)) {
      a.name = FirstLabel(calls, obj, 3);
      if (!Blank(a.name)) a.nameFrom = NameFrom::Label;
    }
    // Entries and icons are named by their own text; a text field by its label only (its
    // ancestors' names are not its own).
    if (Blank(a.name) && a.kind != ObjectKind::ListEntry && a.kind != ObjectKind::Icon) {
      NameFromElsewhere(calls, obj, a.kind == ObjectKind::TextField ? std::vector<AtspiAccessible*>{} : path, a);
    }
  }

  // The object's bus name and path: the same object, the same id ("" when unknown).
  static std::string IdOf(AtspiAccessible* obj) {
    const AtspiObject* o = ATSPI_OBJECT(obj);
    if (!o->app || !o->app->bus_name || !o->path) return "";
    return std::string(o->app->bus_name) + o->path;
  }

  // The name of the first named label at most `depth` levels inside the object.
  std::string FirstLabel(Calls& calls, AtspiAccessible* obj, int depth) {
    const gint n = calls.Try([&](GError** e) { return atspi_accessible_get_child_count(obj, e); }).value_or(0);
    std::string found;
    for (gint i = 0; i < n && i < 8 && Blank(found) && !calls.failed(); ++i) {
      auto child = calls.Try([&](GError** e) { return atspi_accessible_get_child_at_index(obj, i, e); });
      if (!child || !*child) continue;
      const auto r = Role(calls, *child);
      if (r == ATSPI_ROLE_LABEL || r == ATSPI_ROLE_STATIC) found = Name(calls, *child);
      if (Blank(found) && depth > 1 && r && IsRowContent(*r)) found = FirstLabel(calls, *child, depth - 1);
      g_object_unref(*child);
    }
    return found;
  }

  // Whether a name has a letter or a digit (a bullet "• " alone says nothing).
  static bool Worded(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || (static_cast<unsigned char>(c) & 0x80);
    }) && s.find_first_not_of("\xE2\x80\xA2 \t\r\n") != std::string::npos;
  }

  // An object's whole text (up to one spoken line's length), its leading bullet left out.
  std::string WholeText(Calls& calls, AtspiAccessible* obj) {
    AtspiText* text = atspi_accessible_get_text_iface(obj);
    if (!text) return "";
    const gint count = calls.Try([&](GError** e) { return atspi_text_get_character_count(text, e); }).value_or(0);
    std::string out;
    if (count > 0) {
      const gint end = std::min<gint>(count, 400);
      out = TakeString(calls.Try([&](GError** e) { return atspi_text_get_text(text, 0, end, e); }).value_or(nullptr));
    }
    g_object_unref(text);
    // Chromium gives the list marker and each embedded object as U+FFFC or "• ".
    for (const std::string& mark : {std::string("\xEF\xBF\xBC"), std::string("\xE2\x80\xA2")}) {
      for (std::size_t at = out.find(mark); at != std::string::npos; at = out.find(mark)) out.erase(at, mark.size());
    }
    const std::size_t first = out.find_first_not_of(" \t\r\n");
    return first == std::string::npos ? "" : out.substr(first);
  }

  static bool HasText(AtspiAccessible* obj) {
    AtspiText* text = atspi_accessible_get_text_iface(obj);
    if (text) g_object_unref(text);
    return text != nullptr;
  }

  static bool Blank(const std::string& s) {
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
  }

  void ReadValue(Calls& calls, AtspiAccessible* obj, AtspiRole role, bool singleLine, bool multiLine,
                 AccessibleAtPoint& a) {
    if (AtspiValue* value = atspi_accessible_get_value_iface(obj)) {
      // To the places of the value's smallest step: a slider of whole steps says "53", not
      // "53.51612903"; a scroll bar's pixel offsets are whole.
      const double step =
          calls.Try([&](GError** e) { return atspi_value_get_minimum_increment(value, e); }).value_or(0.0);
      if (const auto v = calls.Try([&](GError** e) { return atspi_value_get_current_value(value, e); })) {
        a.value = ValueText(*v, step);
      }
      if (const auto v = calls.Try([&](GError** e) { return atspi_value_get_minimum_value(value, e); })) {
        a.minimum = ValueText(*v, step);
      }
      if (const auto v = calls.Try([&](GError** e) { return atspi_value_get_maximum_value(value, e); })) {
        a.maximum = ValueText(*v, step);
      }
      g_object_unref(value);
    } else if (role == ATSPI_ROLE_ENTRY || role == ATSPI_ROLE_PASSWORD_TEXT ||
               (role == ATSPI_ROLE_TEXT && (singleLine || (windowCoordinates_ && !multiLine)))) {
      if (AtspiText* text = atspi_accessible_get_text_iface(obj)) {
        const auto count = calls.Run([&](GError** e) { return atspi_text_get_character_count(text, e); });
        if (count) {
          // Enough for one spoken line; a field can hold far more.
          const gint end = std::min<gint>(*count, 4096);
          gchar* s = calls.Run([&](GError** e) { return atspi_text_get_text(text, 0, end, e); }).value_or(nullptr);
          if (s) a.value = TakeString(s);
        }
        g_object_unref(text);
      }
    }
  }

  // The text of a range of offsets, as the toolkit cuts it at the offset (a line, a word).
  std::optional<AtspiTextRange> Piece(Calls& calls, AtspiText* text, gint offset, AtspiTextGranularity g,
                                      std::string* content) {
    auto r = calls.Try([&](GError** e) { return atspi_text_get_string_at_offset(text, offset, g, e); });
    if (!r || !*r) {
      // Qt 5 answers only the older question, by boundaries.
      const AtspiTextBoundaryType boundary =
          g == ATSPI_TEXT_GRANULARITY_LINE ? ATSPI_TEXT_BOUNDARY_LINE_START : ATSPI_TEXT_BOUNDARY_WORD_START;
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      r = calls.Try([&](GError** e) { return atspi_text_get_text_at_offset(text, offset, boundary, e); });
      G_GNUC_END_IGNORE_DEPRECATIONS
    }
    if (!r || !*r) return std::nullopt;
    AtspiTextRange range = **r;
    *content = range.content ? range.content : "";
    FreeRange(*r);
    range.content = nullptr;
    // A line can be a whole file's length; one spoken line needs far less.
    if (content->size() > 4096) {
      std::size_t cut = 4096;
      while (cut > 0 && (static_cast<unsigned char>((*content)[cut]) & 0xC0) == 0x80) --cut;
      content->resize(cut);
    }
    return range;
  }

  std::optional<AtspiRect> CharacterBox(Calls& calls, AtspiText* text, gint offset) {
    auto r = calls.Try([&](GError** e) { return atspi_text_get_character_extents(text, offset, Coords(), e); });
    if (!r || !*r) return std::nullopt;
    const AtspiRect box = OnScreen(**r);
    g_free(*r);
    return box;
  }

  // The character nearest the point, from the characters' boxes: first one on the point's
  // line (offsets grow downwards), then along that line (and to the right). For toolkits
  // that cannot say which character lies at a point (GTK 3's one-line entries answer -1).
  std::optional<gint> SearchCharacter(Calls& calls, AtspiText* text, gint count, int x, int y) {
    if (count <= 0) return std::nullopt;
    gint lo = 0, hi = count - 1, onLine = -1;
    for (int step = 0; step < 40 && lo <= hi; ++step) {
      const gint mid = lo + (hi - lo) / 2;
      const auto box = CharacterBox(calls, text, mid);
      if (!box) return std::nullopt;
      if (y < box->y) {
        hi = mid - 1;
      } else if (y >= box->y + std::max(box->height, 1)) {
        lo = mid + 1;
      } else {
        onLine = mid;
        break;
      }
    }
    // No character's box holds the point's height: the toolkit's boxes do not say where its
    // lines are (Qt 5 puts every line of a multi-line text at the first one's height), and
    // a line guessed from them could be the wrong one.
    if (onLine < 0) return std::nullopt;
    std::string ignored;
    const auto line = Piece(calls, text, onLine, ATSPI_TEXT_GRANULARITY_LINE, &ignored);
    if (line && line->start_offset > 0) {
      // A later line at the first one's height: the same fault of the boxes.
      const auto first = CharacterBox(calls, text, 0);
      const auto start = CharacterBox(calls, text, line->start_offset);
      if (first && start && first->y == start->y) return std::nullopt;
    }
    lo = line ? std::max<gint>(line->start_offset, 0) : 0;
    hi = line ? std::min<gint>(line->end_offset, count) - 1 : count - 1;
    gint best = lo;
    for (int step = 0; step < 40 && lo <= hi; ++step) {
      const gint mid = lo + (hi - lo) / 2;
      const auto box = CharacterBox(calls, text, mid);
      if (!box) break;
      if (x < box->x) {
        hi = mid - 1;
      } else if (x >= box->x + std::max(box->width, 1)) {
        best = mid;
        lo = mid + 1;
      } else {
        return mid;
      }
    }
    return std::clamp<gint>(best, 0, count - 1);
  }

  TextAtPoint ReadText(Calls& calls, AtspiText* text, int x, int y, bool multiLine) {
    TextAtPoint t;
    t.multiLine = multiLine;
    t.characterCount = calls.Try([&](GError** e) { return atspi_text_get_character_count(text, e); }).value_or(0);
    if (t.characterCount <= 0) return t;
    // GTK 4 (4.8) never answers the question of the offset at a point: the characters'
    // boxes are searched instead.
    gint offset =
        windowCoordinates_
            ? -1
            : calls.Try([&](GError** e) {
                return atspi_text_get_offset_at_point(text, AskX(x), AskY(y), Coords(), e);
              }).value_or(-1);
    if (offset < 0 || offset > t.characterCount) offset = SearchCharacter(calls, text, t.characterCount, x, y).value_or(-1);
    if (offset < 0) {
      // GTK 4 tells no character's place: a one-line text is read as its line, no word.
      if (windowCoordinates_ && !multiLine) {
        if (const auto line = Piece(calls, text, 0, ATSPI_TEXT_GRANULARITY_LINE, &t.line)) {
          t.lineStart = line->start_offset;
          t.lineEnd = line->end_offset;
        }
      }
      return t;
    }
    // Past the last character (the end of the text): the last line.
    t.offset = std::min<gint>(offset, t.characterCount - 1);
    if (const auto line = Piece(calls, text, t.offset, ATSPI_TEXT_GRANULARITY_LINE, &t.line)) {
      t.lineStart = line->start_offset;
      t.lineEnd = line->end_offset;
    }
    if (const auto word = Piece(calls, text, t.offset, ATSPI_TEXT_GRANULARITY_WORD, &t.word)) {
      t.wordStart = word->start_offset;
      t.wordEnd = word->end_offset;
    }
    return t;
  }

  // The row (or icon) index of the entry, the first visible row's, and how many there are.
  EntryAtPoint ReadEntry(Calls& calls, AtspiAccessible* entry, AtspiAccessible* container, std::size_t containerUp,
                         const std::vector<AtspiAccessible*>& path, int x, bool isIconView) {
    EntryAtPoint e;
    if (!container) {
      if (entry) e.index = calls.Try([&](GError** er) { return atspi_accessible_get_index_in_parent(entry, er); }).value_or(-1);
      return e;
    }
    AtspiTable* table = atspi_accessible_get_table_iface(container);
    const auto inParent = [&](AtspiAccessible* item) -> gint {
      return calls.Try([&](GError** er) { return atspi_accessible_get_index_in_parent(item, er); }).value_or(-1);
    };
    const auto rowAt = [&](gint index) -> gint {
      if (index < 0 || !table) return index;
      return calls.Try([&](GError** er) { return atspi_table_get_row_at_index(table, index, er); }).value_or(-1);
    };
    const auto rowOf = [&](AtspiAccessible* item) { return rowAt(inParent(item)); };
    if (entry) {
      const gint index = inParent(entry);
      e.index = rowAt(index);
      // Each cell of a table is an entry of its own: moving along a row reads each cell.
      if (table && e.index >= 0) e.cell = index;
    }
    if (table) {
      e.count = calls.Try([&](GError** er) { return atspi_table_get_n_rows(table, er); }).value_or(-1);
    } else {
      e.count = calls.Try([&](GError** er) { return atspi_accessible_get_child_count(container, er); }).value_or(-1);
    }
    // The first visible row (lists only: icon views do not scroll by rows): the one at the top of the part of the list that shows. A list
    // that scrolls inside a viewport is taller than what shows; the viewport's top is the top.
    auto top = Extents(calls, container);
    for (std::size_t up = containerUp; top && up < path.size() && up < containerUp + 2; ++up) {
      AtspiAccessible* p = path[path.size() - 1 - up];
      const auto r = Role(calls, p);
      if (!r || (*r != ATSPI_ROLE_VIEWPORT && *r != ATSPI_ROLE_SCROLL_PANE)) continue;
      if (const auto v = Extents(calls, p); v && v->y > top->y) top->y = v->y;
      break;
    }
    if (top && !isIconView) {
      AtspiComponent* component = atspi_accessible_get_component_iface(container);
      for (int dy = 2; component && dy < 64 && !calls.failed(); dy += 6) {
        auto hit = calls.Try([&](GError** er) {
          return atspi_component_get_accessible_at_point(component, AskX(x), AskY(top->y + dy), Coords(),
                                                         er);
        });
        if (!hit || !*hit) continue;
        AtspiAccessible* item = *hit;
        const auto r = item == container ? std::nullopt : Role(calls, item);
        if (r && (IsEntryRole(*r) || *r == ATSPI_ROLE_ICON)) e.firstVisible = rowOf(item);
        g_object_unref(item);
        if (e.firstVisible >= 0) break;
      }
      if (component) g_object_unref(component);
    }
    if (table) g_object_unref(table);
    return e;
  }

  // A nameless object takes the name of the object that labels it, else of the nearest
  // named ancestor below the top-level one (a button's name is often on its parent).
  void NameFromElsewhere(Calls& calls, AtspiAccessible* obj, const std::vector<AtspiAccessible*>& path,
                         AccessibleAtPoint& a) {
    if (auto relations = calls.Try([&](GError** e) { return atspi_accessible_get_relation_set(obj, e); });
        relations && *relations) {
      for (guint i = 0; i < (*relations)->len && Blank(a.name); ++i) {
        AtspiRelation* relation = g_array_index(*relations, AtspiRelation*, i);
        if (atspi_relation_get_relation_type(relation) == ATSPI_RELATION_LABELLED_BY &&
            atspi_relation_get_n_targets(relation) > 0) {
          AtspiAccessible* label = atspi_relation_get_target(relation, 0);
          const std::string name = Name(calls, label);
          g_object_unref(label);
          if (!Blank(name)) {
            a.name = name;
            a.nameFrom = NameFrom::Label;
          }
        }
      }
      for (guint i = 0; i < (*relations)->len; ++i) g_object_unref(g_array_index(*relations, AtspiRelation*, i));
      g_array_free(*relations, TRUE);
    }
    // path[0] is the top-level accessible, whose name is the window's title.
    for (std::size_t up = 0; Blank(a.name) && up < 3 && up + 1 < path.size(); ++up) {
      const std::string name = Name(calls, path[path.size() - 1 - up]);
      if (!Blank(name)) {
        a.name = name;
        a.nameFrom = NameFrom::Ancestor;
      }
    }
  }

  // The application whose bus connection belongs to the process. The list is asked again
  // when the process is not among those known, but not more than once every two seconds for
  // one process (a window of a program without accessibility is under the pointer often).
  // An application that does not answer while the list is made is left out; when the one
  // looked for may be among those, the lookup counts as unanswered.
  AtspiAccessible* Application(Calls& calls, std::uint32_t pid) {
    const auto known = apps_.find(pid);
    if (known != apps_.end()) return known->second;
    const auto now = Clock::now();
    const auto missing = missingUntil_.find(pid);
    if (missing != missingUntil_.end() && now < missing->second) return nullptr;
    ForgetFrames();
    toolkits_.clear();
    appNames_.clear();
    for (auto& [p, app] : apps_) g_object_unref(app);
    apps_.clear();
    bool slow = false;
    if (AtspiAccessible* desktop = atspi_get_desktop(0)) {
      const gint n = atspi_accessible_get_child_count(desktop, nullptr);
      for (gint i = 0; i < n && i < 512; ++i) {
        Calls one(options_.callTimeoutMs);
        auto app = one.Run([&](GError** e) { return atspi_accessible_get_child_at_index(desktop, i, e); });
        if (!app || !*app) {
          slow = slow || one.timedOut();
          continue;
        }
        const auto appPid = one.Run([&](GError** e) { return atspi_accessible_get_process_id(*app, e); });
        if (!appPid || *appPid == 0 || apps_.count(*appPid)) {
          slow = slow || one.timedOut();
          g_object_unref(*app);
          continue;
        }
        apps_[*appPid] = *app;
      }
      g_object_unref(desktop);
    }
    const auto found = apps_.find(pid);
    if (found != apps_.end()) return found->second;
    missingUntil_[pid] = Clock::now() + std::chrono::seconds(2);
    if (slow) calls.MarkUnanswered();
    return nullptr;
  }

  AtspiAccessible* TopLevel(Calls& calls, AtspiAccessible* app, const TopWindow& top, int x, int y, bool* sure) {
    const auto n = calls.Run([&](GError** e) { return atspi_accessible_get_child_count(app, e); });
    if (!n || *n < 0) return nullptr;
    AtspiAccessible *byExtents = nullptr, *byTitle = nullptr, *first = nullptr;
    Offset byExtentsOrigin;
    // The most a toolkit drawing its own frame leaves around its content on each side.
    constexpr int kBorderMost = 64;
    for (gint i = 0; i < *n && i < 256 && !calls.failed(); ++i) {
      auto child = calls.Run([&](GError** e) { return atspi_accessible_get_child_at_index(app, i, e); });
      if (!child || !*child) continue;
      AtspiAccessible* frame = *child;
      bool keep = false;
      if (AtspiComponent* component = atspi_accessible_get_component_iface(frame)) {
        auto rect = calls.Run([&](GError** e) { return atspi_component_get_extents(component, Coords(), e); });
        g_object_unref(component);
        if (rect && *rect) {
          const Offset offset = OriginFor(**rect, top);
          AtspiRect r = **rect;
          g_free(*rect);
          r.x += offset.dx;
          r.y += offset.dy;
          const bool holds = x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
          if (holds) {
            if (!byExtents && ((r.x == top.x && r.y == top.y && r.width == top.width && r.height == top.height) ||
                               (AskInWindow() && r.width <= top.width &&
                                r.height <= top.height && r.width >= top.width - 2 * kBorderMost &&
                                r.height >= top.height - 2 * kBorderMost))) {
              byExtents = frame;
              byExtentsOrigin = offset;
              keep = true;
            } else if (!byTitle && !top.title.empty()) {
              const std::string name =
                  TakeString(calls.Run([&](GError** e) { return atspi_accessible_get_name(frame, e); }).value_or(nullptr));
              if (name == top.title) {
                byTitle = frame;
                keep = true;
              }
            }
            if (!keep && !first) {
              first = frame;
              keep = true;
            }
          }
        }
      }
      if (!keep) g_object_unref(frame);
    }
    AtspiAccessible* chosen = byExtents ? byExtents : byTitle ? byTitle : first;
    *sure = chosen && (chosen == byExtents || chosen == byTitle);
    if (chosen == byExtents) {
      origin_ = byExtentsOrigin;
    } else if (chosen) {
      if (const auto r = RawExtents(calls, chosen)) origin_ = OriginFor(*r, top);
    }
    for (AtspiAccessible* f : {byExtents, byTitle, first}) {
      if (f && f != chosen) g_object_unref(f);
    }
    return chosen;
  }

  X11Windows windows_;
  AtspiReaderOptions options_;
  std::map<std::uint32_t, AtspiAccessible*> apps_;
  std::map<std::uint32_t, Clock::time_point> hungUntil_;
  std::map<std::uint32_t, Clock::time_point> missingUntil_;
  struct KnownFrame {
    std::uint32_t pid = 0;
    AtspiAccessible* frame = nullptr;
  };
  std::map<Window, KnownFrame> frames_;          // the top-level accessible of each X window seen
  std::map<std::uint32_t, bool> toolkits_;       // by process: answers in window coordinates
  std::map<std::uint32_t, std::string> appNames_;  // by process: the application's name
  bool windowCoordinates_ = false;               // this lookup's application answers in its window's
                                                 // coordinates of itself (GTK 4)
  bool namedWindow_ = false;                     // this lookup's window was named in the request
  Offset origin_;                                // this lookup's application's origin on the screen
  // The children whose boxes one lookup may ask for (each a call or two): a window of
  // hundreds of objects costs no more than the bound.
  static constexpr int kBoxBudget = 160;
  int boxBudget_ = kBoxBudget;
};

}  // namespace

std::unique_ptr<AtspiReader> AtspiReader::Open(const AtspiReaderOptions& options, std::string* error) {
  Display* d = nullptr;
  if (!options.withoutX) {
    d = XOpenDisplay(options.display.empty() ? nullptr : options.display.c_str());
    if (!d) {
      if (error) *error = "cannot open the X display";
      return nullptr;
    }
    XSetErrorHandler(IgnoreXErrors);
  }
  if (atspi_init() < 0) {
    if (error) *error = "the accessibility bus cannot be reached";
    if (d) XCloseDisplay(d);
    return nullptr;
  }
  atspi_set_timeout(options.callTimeoutMs, options.callTimeoutMs);
  return std::make_unique<Reader>(d, options);
}

}  // namespace orv::lin
