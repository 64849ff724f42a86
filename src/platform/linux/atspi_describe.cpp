// What the object at the point is and says: its kind, role and role names, name (else its
// label's, its first label's, its text's or a near ancestor's), description, identity, check
// state and every state, orientation, value and range; for a text its line and word, for a
// list entry or icon its row.
#include "platform/linux/atspi_reader_state.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace orv::lin::reader {

// What the object is and says. `path` holds its ancestors from the top-level accessible
// down to its parent (empty for a menu item found among the showing ones).
void Reader::Describe(Calls& calls, AtspiAccessible* obj, const std::vector<AtspiAccessible*>& path, AccessibleAtPoint& a) {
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
    if (entry == obj && *role == ATSPI_ROLE_TABLE_CELL && !Blank(a.name)) {
      // A spreadsheet's cell: its place, then its content.
      a.name = CellWords(a.name, WholeText(calls, obj));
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
std::string Reader::IdOf(AtspiAccessible* obj) {
  const AtspiObject* o = ATSPI_OBJECT(obj);
  if (!o->app || !o->app->bus_name || !o->path) return "";
  return std::string(o->app->bus_name) + o->path;
}

// The name of the first named label at most `depth` levels inside the object.
std::string Reader::FirstLabel(Calls& calls, AtspiAccessible* obj, int depth) {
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
bool Reader::Worded(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || (static_cast<unsigned char>(c) & 0x80);
  }) && s.find_first_not_of("\xE2\x80\xA2 \t\r\n") != std::string::npos;
}

// An object's whole text (up to one spoken line's length), its leading bullet left out.
std::string Reader::WholeText(Calls& calls, AtspiAccessible* obj) {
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

void Reader::ReadValue(Calls& calls, AtspiAccessible* obj, AtspiRole role, bool singleLine, bool multiLine,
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

// A nameless object takes the name of the object that labels it, else of the nearest
// named ancestor below the top-level one (a button's name is often on its parent).
void Reader::NameFromElsewhere(Calls& calls, AtspiAccessible* obj, const std::vector<AtspiAccessible*>& path,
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

}  // namespace orv::lin::reader
