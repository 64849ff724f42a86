// The item of an open menu at a point: hit testing answers with what lies beneath the menu,
// so its items are found among the showing ones (by collection, else by walking the menus
// down from the menu bars).
#include "platform/linux/atspi_reader_state.h"

#include <functional>
#include <vector>

namespace orv::lin::reader {

// The showing menu item (or submenu, or separator) of an open menu that holds the point;
// the smallest one when several do. nullptr when none does.
AtspiAccessible* Reader::MenuItemAt(Calls& calls, AtspiAccessible* app, int x, int y) {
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
AtspiAccessible* Reader::MenuItemByWalking(Calls& calls, AtspiAccessible* app, int x, int y) {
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

}  // namespace orv::lin::reader
