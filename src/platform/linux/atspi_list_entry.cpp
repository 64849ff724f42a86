// A list's, table's or icon view's entry at a point: its row (a table's cell as well), the
// number of rows, and the first visible row.
#include "platform/linux/atspi_reader_state.h"

#include <vector>

namespace orv::lin::reader {

// The row (or icon) index of the entry, the first visible row's, and how many there are.
EntryAtPoint Reader::ReadEntry(Calls& calls, AtspiAccessible* entry, AtspiAccessible* container, std::size_t containerUp,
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

}  // namespace orv::lin::reader
