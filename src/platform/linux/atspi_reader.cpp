// The accessibility helper's lookups (see atspi_reader.h): a point's answer, in order (the
// window from the X server, its application, an open menu's item or the top-level accessible
// and the way down to the deepest object, then its description), what a lookup that failed
// says, and opening the reader on the X display and the accessibility bus.
#include "platform/linux/atspi_reader.h"

#include "platform/linux/atspi_reader_state.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace orv::lin {

namespace {

// A window can vanish between two questions; Xlib's default handler would end the
// process for that.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

namespace reader {

// The window a compositor named (Wayland): every toolkit answers there in its window's
// coordinates, measured from the window's content. It is known by its process and its size,
// so that the top-level accessible found for it is found again while it stays as it is.
TopWindow Reader::NamedWindow(const WindowAtPoint& w) {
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

void Reader::Lookup(AccessibleAtPoint& a, const std::optional<WindowAtPoint>& window) {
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
  a.frameName = FrameName(calls, frame, *top);
  // The way down from the top-level accessible; each holds a reference.
  std::vector<AtspiAccessible*> path{frame};
  Descend(calls, path, a.x, a.y);
  AtspiAccessible* deepest = path.back();
  path.pop_back();
  deepest = WholeAroundPart(calls, deepest, path);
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

void Reader::Finish(const Calls& calls, AccessibleAtPoint& a) {
  if (!calls.failed()) return;
  if (calls.timedOut()) {
    a.status = LookupStatus::Unanswered;
    hungUntil_[a.pid] = Clock::now() + std::chrono::milliseconds(options_.hungBackoffMs);
  } else if (a.status != LookupStatus::Found) {
    a.status = LookupStatus::NoAccessible;
  }
}

}  // namespace reader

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
  return std::make_unique<reader::Reader>(d, options);
}

}  // namespace orv::lin
