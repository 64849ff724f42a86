#include "platform/linux/pure/answer_reading.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace orv::lin {

namespace {

bool Found(const AccessibleAtPoint& a) { return a.status == LookupStatus::Found; }

// The entry's number: a table's cells are told apart (each is read), a list's rows and a
// view's icons by their index.
// The desktop's icons, or the empty desktop between them.
bool OnDesktopIcons(const AccessibleAtPoint& a) { return a.windowType == "desktop" && a.kind == ObjectKind::Icon; }

std::int32_t EntryNumber(const EntryAtPoint& e) { return e.index >= 0 && e.cell >= 0 ? e.cell : e.index; }

}  // namespace

std::string ObjectWindowKey(const AccessibleAtPoint& a) {
  if (!Found(a)) return "";
  if (OnDesktopIcons(a)) return kDesktopIconsKey;
  const bool inView = a.kind == ObjectKind::ListEntry || a.kind == ObjectKind::Icon;
  if (inView && !a.containerId.empty()) return "obj\x1f" + a.containerId;
  if (!a.objectId.empty()) return "obj\x1f" + a.objectId;
  // An older helper sends no id: what the object says stands for it.
  return "obj\x1f" + std::to_string(a.pid) + "\x1f" + a.windowTitle + "\x1f" + std::to_string(a.role) + "\x1f" +
         a.name + "\x1f" + a.description;
}

orv::ObjectKind ReadingKindOf(const AccessibleAtPoint& a) {
  if (!Found(a)) return orv::ObjectKind::Other;
  switch (a.kind) {
    case ObjectKind::ListEntry: return orv::ObjectKind::ListEntry;
    case ObjectKind::Icon: return orv::ObjectKind::Icon;
    case ObjectKind::TextField: return orv::ObjectKind::TextField;
    case ObjectKind::Button: return orv::ObjectKind::Button;
    case ObjectKind::MenuItem:
    case ObjectKind::ScrollBar:
    case ObjectKind::Slider:
    case ObjectKind::Other: break;
  }
  return orv::ObjectKind::Other;
}

std::optional<std::string> MenuItemOf(const AccessibleAtPoint& a) {
  if (!Found(a) || a.kind != ObjectKind::MenuItem) return std::nullopt;
  // The helper marks no separator apart: it is the nameless item.
  return a.name;
}

WindowArea AreaOfAnswer(const AccessibleAtPoint& a, Hwnd topLevel) {
  WindowArea area;
  if (a.status == LookupStatus::NoWindow) return area;
  if (a.windowType == "dock") {
    area.place = WindowArea::Place::TaskBar;
  } else if (OnDesktopIcons(a)) {
    // The desktop's icon view itself: no area of its own, no top-level window.
  } else if (a.windowType == "desktop") {
    area.place = WindowArea::Place::OnDesktop;
    area.caption = CaptionOf(a);
  } else {
    area.topLevel = topLevel;
  }
  return area;
}

std::string CaptionOf(const AccessibleAtPoint& a) {
  return !a.windowTitle.empty() ? a.windowTitle : a.frameName;
}

std::optional<double> ThumbPositionOfAnswer(const AccessibleAtPoint& a) {
  if (!Found(a) || (a.kind != ObjectKind::ScrollBar && a.kind != ObjectKind::Slider) || !a.value) return std::nullopt;
  const std::string& v = *a.value;
  if (v.empty() || v.size() > 64) return std::nullopt;
  // The helper writes numbers in the C locale's form, whatever the desktop's language.
  double value = 0;
  const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), value);
  if (error != std::errc() || end != v.data() + v.size() || !std::isfinite(value)) return std::nullopt;
  return a.orientation == "vertical" ? -value : value;
}

ListPosition ListPositionOf(const AccessibleAtPoint& a) {
  ListPosition out;
  if (!Found(a) || !a.entry) {
    out.index = -1;
    out.outside = true;
    return out;
  }
  out.index = EntryNumber(*a.entry);
  out.outside = a.entry->index < 0;
  if (a.entry->firstVisible >= 0) out.topIndex = a.entry->firstVisible;
  return out;
}

IconPosition IconPositionOf(const AccessibleAtPoint& a) {
  IconPosition out;
  if (!Found(a) || !a.entry) return out;
  out.item = EntryNumber(*a.entry);
  out.onIcon = a.entry->index >= 0;
  if (out.onIcon) out.text = a.name;
  return out;
}

FieldLine FieldLineOf(const AccessibleAtPoint& a) {
  FieldLine out;
  if (!Found(a) || !a.text) return out;
  const TextAtPoint& t = *a.text;
  // A one-line text whose characters the toolkit does not place (GTK 4's entries): its line,
  // with the pointer at its start.
  const bool lineOnly = t.offset < 0 && !t.multiLine && !t.line.empty();
  // The numbers are another program's: a line that does not start at or before the
  // pointer's character, or ends before it starts, or whose one-based start or end no
  // 32-bit count can hold, is nothing to read (in 64 bits, no step can overflow).
  const std::int64_t offset = lineOnly ? t.lineStart : t.offset, start = t.lineStart, end = t.lineEnd;
  if (start < 0 || start > offset || end < start || end + 1 > INT32_MAX) return out;
  out.source = FieldLine::Source::Field;
  out.at.line = t.line;
  out.at.lineIndex = t.lineStart;
  out.at.offset = static_cast<std::int32_t>(offset - start);
  out.lineStart = static_cast<std::int32_t>(start + 1);
  out.nextLineStart = static_cast<std::int32_t>(end + 1);
  return out;
}

}  // namespace orv::lin
