#include "platform/linux/pure/hit_testing.h"

#include <algorithm>

namespace orv::lin {

bool Holds(const Box& b, std::int32_t x, std::int32_t y) {
  return b.width > 0 && b.height > 0 && x >= b.x && y >= b.y && x < b.x + b.width && y < b.y + b.height;
}

bool Unknown(const Box& b) { return b.width <= 0 || b.height <= 0; }

bool AnswersInWindowCoordinates(const std::string& toolkitName, const std::string& toolkitVersion) {
  if (toolkitName != "GTK" && toolkitName != "gtk") return false;
  const std::size_t dot = toolkitVersion.find('.');
  const std::string major = toolkitVersion.substr(0, dot);
  if (major.empty() || major.size() > 3 || major.find_first_not_of("0123456789") != std::string::npos) return false;
  return std::stoi(major) >= 4;
}

Offset ToolkitOrigin(bool windowCoordinates, const Box& frame, const Box& window, const Insets* insets) {
  if (!windowCoordinates) return {};
  // A toolkit that answers on the screen after all: its top-level box lies inside the window.
  if (frame.x >= window.x && frame.y >= window.y && frame.x < window.x + window.width &&
      frame.y < window.y + window.height && (window.x != 0 || window.y != 0)) {
    return {};
  }
  std::int32_t left = 0, top = 0;
  if (insets) {
    left = insets->left;
    top = insets->top;
  } else {
    left = std::max(0, (window.width - frame.width) / 2);
    top = std::max(0, (window.height - frame.height) / 2);
  }
  return {window.x + left - frame.x, window.y + top - frame.y};
}

Insets DecorationInsets(const Box& frame, const Box& window) {
  if (frame.width >= window.width && frame.height >= window.height) return {};
  Insets in;
  in.left = std::max(0, (window.width - frame.width) / 2);
  in.right = in.left;
  in.bottom = std::min(in.left, std::max(0, window.height - frame.height));
  in.top = std::max(0, window.height - frame.height - in.bottom);
  return in;
}

Offset PaneOffset(const Box& holderShown, const Box& child, bool rootPane, const Offset& offset) {
  if (Unknown(holderShown) || Unknown(child) || holderShown.width != child.width ||
      holderShown.height != child.height) {
    return offset;
  }
  if (rootPane) return {holderShown.x - child.x, holderShown.y - child.y};
  if (offset != Offset{} && child == holderShown) return {};
  return offset;
}

int ChildAtPoint(const std::vector<ChildBox>& children, std::int32_t x, std::int32_t y, bool intoUnknown) {
  int best = -1, unknown = -1;
  long long bestArea = 0;
  for (int i = 0; i < static_cast<int>(children.size()); ++i) {
    const ChildBox& c = children[static_cast<std::size_t>(i)];
    if (!c.showing) continue;
    if (Unknown(c.box)) {
      if (unknown < 0) unknown = i;
      continue;
    }
    if (!Holds(c.box, x, y)) continue;
    const long long area = static_cast<long long>(c.box.width) * c.box.height;
    if (best < 0 || area < bestArea) {
      best = i;
      bestArea = area;
    }
  }
  return best >= 0 ? best : intoUnknown ? unknown : -1;
}

bool IsWidgetTypeName(const std::string& name) {
  if (name.size() < 4 || name.compare(0, 3, "Gtk") != 0 || name[3] < 'A' || name[3] > 'Z') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

std::string CellWords(const std::string& name, const std::string& text) {
  const auto blank = [](const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; };
  if (blank(text)) return name;
  if (blank(name)) return text;
  if (name.find(text) != std::string::npos) return name;
  return name + " " + text;
}

}  // namespace orv::lin
