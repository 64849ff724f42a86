// The way from a window to the object at a point: the window's application (by its process)
// and top-level accessible (kept for each window seen), the coordinates the application
// answers in, and the way down by the toolkit's hit test, by the boxes of the children where
// a container hides them, to a button around its parts, a paragraph around its run of text
// and an overlay scroll bar over its view.
#include "platform/linux/atspi_reader_state.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace orv::lin::reader {

// The application whose bus connection belongs to the process. The list is asked again
// when the process is not among those known, but not more than once every two seconds for
// one process (a window of a program without accessibility is under the pointer often).
// An application that does not answer while the list is made is left out; when the one
// looked for may be among those, the lookup counts as unanswered.
AtspiAccessible* Reader::Application(Calls& calls, std::uint32_t pid) {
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

// The top-level accessible of the X window under the point, the one found for the window
// before when there is one (asking every top-level of an application for its box costs
// a call each, and GTK 4 answers slowly); sets where the application's coordinates lie.
AtspiAccessible* Reader::Frame(Calls& calls, AtspiAccessible* app, const TopWindow& top, int x, int y) {
  windowCoordinates_ = WindowCoordinates(calls, app, top.pid);
  const auto known = frames_.find(top.client);
  if (known != frames_.end()) {
    KnownFrame& f = known->second;
    if (f.pid == top.pid) {
      if (windowCoordinates_ && f.originKnown && f.x == top.x && f.y == top.y && f.width == top.width &&
          f.height == top.height) {
        origin_ = f.origin;
        g_object_ref(f.frame);
        return f.frame;
      }
      if (const auto r = RawExtents(calls, f.frame, false)) {
        origin_ = OriginFor(*r, top);
        KeepOrigin(f, top);
        g_object_ref(f.frame);
        return f.frame;
      }
    }
    ForgetFrame(top.client);
    if (calls.failed()) return nullptr;
  }
  bool sure = false;
  AtspiAccessible* frame = TopLevel(calls, app, top, x, y, &sure);
  if (frame && sure && !calls.failed()) {
    g_object_ref(frame);
    KnownFrame& f = frames_[top.client];
    f.pid = top.pid;
    f.frame = frame;
    KeepOrigin(f, top);
  }
  return frame;
}

void Reader::KeepOrigin(KnownFrame& f, const TopWindow& top) const {
  f.originKnown = windowCoordinates_;
  f.origin = origin_;
  f.x = top.x;
  f.y = top.y;
  f.width = top.width;
  f.height = top.height;
}

void Reader::ForgetFrame(Window w) {
  const auto known = frames_.find(w);
  if (known == frames_.end()) return;
  g_object_unref(known->second.frame);
  frames_.erase(known);
}

void Reader::ForgetFrames() {
  for (auto& [w, f] : frames_) g_object_unref(f.frame);
  frames_.clear();
  ForgetRoles();
}

// The top-level accessible's name; GTK 4's asked once for each title of its X window.
std::string Reader::FrameName(Calls& calls, AtspiAccessible* frame, const TopWindow& top) {
  const auto known = frames_.find(top.client);
  const bool keep = windowCoordinates_ && known != frames_.end() && known->second.frame == frame;
  if (keep && known->second.nameKnown && known->second.title == top.title) return known->second.name;
  std::string name =
      TakeString(calls.Try([&](GError** e) { return atspi_accessible_get_name(frame, e); }).value_or(nullptr));
  if (keep && !calls.failed()) {
    known->second.nameKnown = true;
    known->second.name = name;
    known->second.title = top.title;
  }
  return name;
}

// Whether the application answers in its windows' coordinates (GTK 4), asked once.
bool Reader::WindowCoordinates(Calls& calls, AtspiAccessible* app, std::uint32_t pid) {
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

Offset Reader::OriginFor(const AtspiRect& frame, const TopWindow& top) const {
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
std::optional<AtspiRect> Reader::RawExtents(Calls& calls, AtspiAccessible* obj, bool errorEnds) {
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

AtspiAccessible* Reader::TopLevel(Calls& calls, AtspiAccessible* app, const TopWindow& top, int x, int y, bool* sure) {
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

// Down from the top-level accessible (path's only element) to the deepest object at the
// point, by the toolkit's own hit test; where a container that hides its children from hit
// testing answers with itself or with nothing, by the boxes of its showing children.
void Reader::Descend(Calls& calls, std::vector<AtspiAccessible*>& path, int x, int y) {
  std::optional<AtspiRect> shownHere;
  bool lookedBeside = false;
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
    // Inside a pane that LibreOffice misplaces, the toolkit's own widget embedded there is
    // hit tested by neither: it is found by its box, where it shows.
    if (!next && !calls.failed() && !windowCoordinates_ && origin_ != Offset{}) {
      next = EmbeddedChildAt(calls, here, x, y, shownHere);
    }
    // A panel that holds the point but none of whose children does: the hit test may have
    // gone past a smaller object over it (Chromium answers over its own title bar buttons
    // with the page's view, whose box reaches under them): once a lookup, the panel's parent
    // is asked for the smallest of its children there.
    if (!next && !calls.failed() && !windowCoordinates_ && !lookedBeside && path.size() > 1 &&
        Role(calls, here) == ATSPI_ROLE_PANEL) {
      lookedBeside = true;
      next = SiblingOver(calls, path, x, y);
      if (next) shownHere.reset();
    }
    if (!next) break;
    if (!windowCoordinates_) FollowMisplacedPane(calls, path.back(), next, shownHere);
    path.push_back(next);
  }
}

// A smaller child of the last object's parent that holds the point (the object itself holds
// it too): the last object on the way down is replaced by its parent, and that child is
// returned. nullptr when the object is the smallest there.
AtspiAccessible* Reader::SiblingOver(Calls& calls, std::vector<AtspiAccessible*>& path, int x, int y) {
  AtspiAccessible* here = path.back();
  auto parent = calls.Try([&](GError** e) { return atspi_accessible_get_parent(here, e); });
  if (!parent || !*parent) return nullptr;
  Children c = ChildrenWithBoxes(calls, *parent);
  const int holding = calls.failed() ? -1 : ChildAtPoint(c.boxes, x, y, false);
  if (holding < 0 || c.objects[static_cast<std::size_t>(holding)] == here) {
    g_object_unref(*parent);
    return nullptr;
  }
  g_object_unref(here);
  path.back() = *parent;
  return c.Take(holding);
}

// Where the content of a pane that LibreOffice misplaces shows (pure/hit_testing): on the
// way down from `holder` to `child`, the offset by which what lies below is asked and placed.
// `shownHere` holds where the holder shows when it is known, and is left holding the child's.
void Reader::FollowMisplacedPane(Calls& calls, AtspiAccessible* holder, AtspiAccessible* child,
                                 std::optional<AtspiRect>& shownHere) {
  const bool rootPane = Role(calls, child) == ATSPI_ROLE_ROOT_PANE;
  if (!rootPane && origin_ == Offset{}) {
    shownHere.reset();
    return;
  }
  if (!shownHere) shownHere = Extents(calls, holder);
  const auto reported = RawExtents(calls, child, false);
  if (!shownHere || !reported) {
    shownHere.reset();
    return;
  }
  const AtspiRect& h = *shownHere;
  const AtspiRect& c = *reported;
  origin_ = PaneOffset({h.x, h.y, h.width, h.height}, {c.x, c.y, c.width, c.height}, rootPane, origin_);
  shownHere = OnScreen(c);
}

// The child of an object inside a misplaced pane that reports the very box its holder shows
// at (a widget of the toolkit's own, which reports where it shows) and holds the point.
AtspiAccessible* Reader::EmbeddedChildAt(Calls& calls, AtspiAccessible* holder, int x, int y,
                                         std::optional<AtspiRect>& shownHere) {
  if (!shownHere) shownHere = Extents(calls, holder);
  if (!shownHere) return nullptr;
  const Box shown{shownHere->x, shownHere->y, shownHere->width, shownHere->height};
  if (!orv::lin::Holds(shown, x, y)) return nullptr;
  const gint n = calls.Try([&](GError** e) { return atspi_accessible_get_child_count(holder, e); }).value_or(0);
  for (gint i = 0; i < n && i < 8 && !calls.failed() && boxBudget_ > 0; ++i, --boxBudget_) {
    auto child = calls.Try([&](GError** e) { return atspi_accessible_get_child_at_index(holder, i, e); });
    if (!child || !*child) continue;
    if (const auto r = RawExtents(calls, *child, false);
        r && PaneOffset(shown, {r->x, r->y, r->width, r->height}, false, origin_) == Offset{}) {
      return *child;
    }
    g_object_unref(*child);
  }
  return nullptr;
}

// GTK 4's hit test goes on into a button's parts (its label, its indicator, its icon): the
// part stands for the button around it, as the button hides them in every other toolkit.
AtspiAccessible* Reader::ButtonAround(Calls& calls, AtspiAccessible* deepest, std::vector<AtspiAccessible*>& path) {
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

// GTK 4.18 answers a hit test with the innermost widget, often a part of no role of its own
// (the editable text inside an entry or a spin button, a switch's handle, a slider's trough;
// AT-SPI's "invalid"): the part stands for the nearest object around it that has a role, and
// so does what is drawn inside such a part (an entry's placeholder label, the trough's box).
AtspiAccessible* Reader::WholeAroundPart(Calls& calls, AtspiAccessible* deepest, std::vector<AtspiAccessible*>& path) {
  const auto role = Role(calls, deepest);
  if (!role || (*role != ATSPI_ROLE_INVALID && !IsRowContent(*role))) return deepest;
  bool throughPart = *role == ATSPI_ROLE_INVALID;
  AtspiAccessible* p = deepest;
  g_object_ref(p);
  for (int up = 0; up < 3; ++up) {
    auto parent = calls.Try([&](GError** e) { return atspi_accessible_get_parent(p, e); });
    g_object_unref(p);
    if (!parent || !*parent) return deepest;
    p = *parent;
    const auto r = Role(calls, p);
    if (!r) break;
    if (*r == ATSPI_ROLE_INVALID) {
      throughPart = true;
      continue;
    }
    if (throughPart) {
      g_object_unref(deepest);
      if (!path.empty() && path.size() > 1 && path.back() == p) {
        g_object_unref(path.back());  // the path's reference; the parent's own is kept
        path.pop_back();
      }
      return p;
    }
    break;
  }
  g_object_unref(p);
  return deepest;
}

// Chromium's hit test answers with the run of text inside a paragraph, a table cell, a
// heading or a list item: the object that holds the run is what lies there (a paragraph is
// read line then word, a cell as the table's entry).
AtspiAccessible* Reader::HolderOfStaticText(Calls& calls, AtspiAccessible* deepest, std::vector<AtspiAccessible*>& path) {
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
bool Reader::HidesChildren(AtspiRole r) {
  return r == ATSPI_ROLE_PAGE_TAB_LIST || r == ATSPI_ROLE_PAGE_TAB || r == ATSPI_ROLE_SCROLL_PANE ||
         r == ATSPI_ROLE_VIEWPORT || r == ATSPI_ROLE_PANEL;
}

// The showing child of such a container that holds the point (a page tab list's showing
// tab when its box is unknown: the page inside it is looked at next); nullptr when none.
AtspiAccessible* Reader::HiddenChildAt(Calls& calls, AtspiAccessible* container, int x, int y) {
  const auto role = Role(calls, container);
  if (!role || !HidesChildren(*role)) return nullptr;
  return ChildByBoxes(calls, container, x, y, *role == ATSPI_ROLE_PAGE_TAB_LIST);
}

Reader::Children Reader::ChildrenWithBoxes(Calls& calls, AtspiAccessible* container) {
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
AtspiAccessible* Reader::ChildByBoxes(Calls& calls, AtspiAccessible* container, int x, int y, bool intoUnknown) {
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

// GTK's scroll bars lie over the view they scroll (overlay scrolling), and hit testing
// answers with the view: near a scrolled pane's right or bottom edge its scroll bars are
// asked whether they hold the point. The scroll bar, or nullptr.
AtspiAccessible* Reader::ScrollBarOver(Calls& calls, AtspiAccessible* deepest, const std::vector<AtspiAccessible*>& path,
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

}  // namespace orv::lin::reader
