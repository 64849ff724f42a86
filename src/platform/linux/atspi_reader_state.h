// The accessibility helper's reader (see atspi_reader.h) as its parts share it: the Reader
// with what it keeps between lookups (applications, the top-level accessible of each window
// seen, each application's toolkit and name, the applications that do not answer) and what
// one lookup keeps (the coordinates its application answers in), and the questions every
// part asks (an object's role, name, box; which roles are which). Each part's work lies in a
// file of its own:
//   atspi_reader.cpp      a lookup from the point to the answer, in order; opening the reader
//   atspi_walk.cpp        the application, its top-level accessible (each window's kept), and
//                         the way down to the deepest object at the point
//   atspi_menus.cpp       the item of an open menu at the point
//   atspi_describe.cpp    what the object is and says: kind, name, role, states, value
//   atspi_text.cpp        a text's line and word at the point
//   atspi_list_entry.cpp  a list's or icon view's entry: its row, the first visible row
// Accessibility helper only: never included by the program.
#pragma once

#include <X11/Xlib.h>
#include <atspi/atspi.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/atspi_calls.h"
#include "platform/linux/atspi_reader.h"
#include "platform/linux/atspi_x11_windows.h"
#include "platform/linux/pure/hit_testing.h"
#include "platform/linux/pure/lookup_wire.h"

namespace orv::lin::reader {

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
  // atspi_reader.cpp
  void Lookup(AccessibleAtPoint& a, const std::optional<WindowAtPoint>& window);
  // The window a compositor named (Wayland), as a window of the reader's own.
  static TopWindow NamedWindow(const WindowAtPoint& w);
  void Finish(const Calls& calls, AccessibleAtPoint& a);

  // atspi_walk.cpp
  AtspiAccessible* Application(Calls& calls, std::uint32_t pid);
  AtspiAccessible* Frame(Calls& calls, AtspiAccessible* app, const TopWindow& top, int x, int y);
  AtspiAccessible* TopLevel(Calls& calls, AtspiAccessible* app, const TopWindow& top, int x, int y, bool* sure);
  struct KnownFrame;
  void KeepOrigin(KnownFrame& f, const TopWindow& top) const;
  void ForgetFrame(Window w);
  void ForgetFrames();
  std::string FrameName(Calls& calls, AtspiAccessible* frame, const TopWindow& top);
  bool WindowCoordinates(Calls& calls, AtspiAccessible* app, std::uint32_t pid);
  Offset OriginFor(const AtspiRect& frame, const TopWindow& top) const;
  std::optional<AtspiRect> RawExtents(Calls& calls, AtspiAccessible* obj, bool errorEnds = true);
  void Descend(Calls& calls, std::vector<AtspiAccessible*>& path, int x, int y);
  AtspiAccessible* SiblingOver(Calls& calls, std::vector<AtspiAccessible*>& path, int x, int y);
  AtspiAccessible* EmbeddedChildAt(Calls& calls, AtspiAccessible* holder, int x, int y,
                                   std::optional<AtspiRect>& shownHere);
  void FollowMisplacedPane(Calls& calls, AtspiAccessible* holder, AtspiAccessible* child,
                           std::optional<AtspiRect>& shownHere);
  AtspiAccessible* ButtonAround(Calls& calls, AtspiAccessible* deepest, std::vector<AtspiAccessible*>& path);
  AtspiAccessible* WholeAroundPart(Calls& calls, AtspiAccessible* deepest, std::vector<AtspiAccessible*>& path);
  AtspiAccessible* HolderOfStaticText(Calls& calls, AtspiAccessible* deepest, std::vector<AtspiAccessible*>& path);
  static bool HidesChildren(AtspiRole r);
  AtspiAccessible* HiddenChildAt(Calls& calls, AtspiAccessible* container, int x, int y);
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

  Children ChildrenWithBoxes(Calls& calls, AtspiAccessible* container);
  AtspiAccessible* ChildByBoxes(Calls& calls, AtspiAccessible* container, int x, int y, bool intoUnknown);
  AtspiAccessible* ScrollBarOver(Calls& calls, AtspiAccessible* deepest, const std::vector<AtspiAccessible*>& path,
                                 int x, int y);

  // atspi_menus.cpp
  AtspiAccessible* MenuItemAt(Calls& calls, AtspiAccessible* app, int x, int y);
  AtspiAccessible* MenuItemByWalking(Calls& calls, AtspiAccessible* app, int x, int y);

  // atspi_describe.cpp
  void Describe(Calls& calls, AtspiAccessible* obj, const std::vector<AtspiAccessible*>& path, AccessibleAtPoint& a);
  static std::string IdOf(AtspiAccessible* obj);
  std::string FirstLabel(Calls& calls, AtspiAccessible* obj, int depth);
  static bool Worded(const std::string& s);
  std::string WholeText(Calls& calls, AtspiAccessible* obj);
  void ReadValue(Calls& calls, AtspiAccessible* obj, AtspiRole role, bool singleLine, bool multiLine,
                 AccessibleAtPoint& a);
  void NameFromElsewhere(Calls& calls, AtspiAccessible* obj, const std::vector<AtspiAccessible*>& path,
                         AccessibleAtPoint& a);

  // atspi_text.cpp
  std::optional<AtspiTextRange> Piece(Calls& calls, AtspiText* text, gint offset, AtspiTextGranularity g,
                                      std::string* content);
  std::optional<AtspiRect> CharacterBox(Calls& calls, AtspiText* text, gint offset);
  std::optional<gint> SearchCharacter(Calls& calls, AtspiText* text, gint count, int x, int y);
  TextAtPoint ReadText(Calls& calls, AtspiText* text, int x, int y, bool multiLine);

  // atspi_list_entry.cpp
  EntryAtPoint ReadEntry(Calls& calls, AtspiAccessible* entry, AtspiAccessible* container, std::size_t containerUp,
                         const std::vector<AtspiAccessible*>& path, int x, bool isIconView);

  // Asked by every part.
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

  // GTK 4 gives libatspi nothing to keep, so that each role asked costs a call (up to a
  // frame's time while it animates): its objects' roles, which never change, are kept here.
  std::optional<AtspiRole> Role(Calls& calls, AtspiAccessible* obj) {
    if (windowCoordinates_) {
      if (const auto known = roles_.find(obj); known != roles_.end()) return known->second;
    }
    const auto role = calls.Run([&](GError** e) { return atspi_accessible_get_role(obj, e); });
    if (role && windowCoordinates_) {
      if (roles_.size() >= kRolesKept) ForgetRoles();
      g_object_ref(obj);
      roles_[obj] = *role;
    }
    return role;
  }
  void ForgetRoles() {
    for (auto& [obj, role] : roles_) g_object_unref(obj);
    roles_.clear();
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

  static bool HasText(AtspiAccessible* obj) {
    AtspiText* text = atspi_accessible_get_text_iface(obj);
    if (text) g_object_unref(text);
    return text != nullptr;
  }

  static bool Blank(const std::string& s) {
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
  }
  X11Windows windows_;
  AtspiReaderOptions options_;
  std::map<std::uint32_t, AtspiAccessible*> apps_;
  std::map<std::uint32_t, Clock::time_point> hungUntil_;
  std::map<std::uint32_t, Clock::time_point> missingUntil_;
  struct KnownFrame {
    std::uint32_t pid = 0;
    AtspiAccessible* frame = nullptr;
    // GTK 4's origin on the screen, found for the X window's place and size (asking the
    // frame's box again costs up to a frame's time while it animates).
    bool originKnown = false;
    Offset origin;
    int x = 0, y = 0, width = 0, height = 0;
    // Its name, asked once for the window's title.
    bool nameKnown = false;
    std::string name, title;
  };
  std::map<AtspiAccessible*, AtspiRole> roles_;  // GTK 4's objects' roles, each holding a reference
  static constexpr std::size_t kRolesKept = 4096;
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

}  // namespace orv::lin::reader
