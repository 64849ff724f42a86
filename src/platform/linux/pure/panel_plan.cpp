#include "platform/linux/pure/panel_plan.h"

#include <algorithm>
#include <cmath>

#include "text/text.h"

namespace orv::lin {

std::string MnemonicLabel(const std::string& caption) {
  std::string out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    const char c = caption[i];
    if (c == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        out += '&';
        ++i;
      } else if (i + 1 < caption.size()) {
        out += '_';
      } else {
        out += '&';  // a lone "&" at the end marks nothing
      }
    } else if (c == '_') {
      out += "__";
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> GtkAccelerator(const std::string& shortcut) {
  std::string mods;
  std::string rest = shortcut;
  while (true) {
    const auto plus = rest.find('+');
    if (plus == std::string::npos || plus + 1 == rest.size()) break;
    const auto mod = text::ToLower(rest.substr(0, plus));
    if (mod == "ctrl") {
      mods += "<Control>";
    } else if (mod == "shift") {
      mods += "<Shift>";
    } else if (mod == "alt") {
      mods += "<Alt>";
    } else {
      return std::nullopt;
    }
    rest = rest.substr(plus + 1);
  }
  if (rest.size() == 1) {
    const char c = rest[0];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return mods + static_cast<char>(c | 0x20);
    if (c >= '0' && c <= '9') return mods + c;
    return std::nullopt;
  }
  if (rest.size() >= 2 && rest.size() <= 3 && (rest[0] == 'F' || rest[0] == 'f') &&
      std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int n = std::stoi(rest.substr(1));
    if (n < 1 || n > 24) return std::nullopt;
    return mods + "F" + std::to_string(n);
  }
  return std::nullopt;
}

int PixelsForLayoutUnits(int units) {
  return static_cast<int>(std::lround(static_cast<double>(units) / kLayoutUnitsPerPixel));
}

GtkPanelPlan PlanGtkPanel(const PanelDescription& panel) {
  GtkPanelPlan plan;
  plan.title = panel.caption;
  plan.clientWidth = PixelsForLayoutUnits(panel.clientWidth);
  plan.clientHeight = PixelsForLayoutUnits(panel.clientHeight);
  plan.labelText = panel.labelText;

  for (const auto& menu : panel.menus) {
    GtkPlannedMenu planned{menu.control, MnemonicLabel(menu.caption), {}};
    for (const PanelMenuItem& c : menu.items) {
      GtkPlannedItem item;
      item.control = c.control;
      item.label = MnemonicLabel(c.caption);
      item.accelerator = GtkAccelerator(c.shortcut).value_or("");
      item.checkable = c.checked;
      item.checked = c.checked;
      planned.items.push_back(item);
    }
    plan.menus.push_back(planned);
  }

  const auto pixels = [](const PanelPlace& p) {
    return PixelBox{PixelsForLayoutUnits(p.left), PixelsForLayoutUnits(p.top), PixelsForLayoutUnits(p.width), PixelsForLayoutUnits(p.height)};
  };
  for (const PanelButton& button : panel.buttons) {
    plan.buttons.push_back({button.control, button.caption, pixels(button.place)});
  }
  plan.picture = pixels(panel.picture);
  plan.label = pixels(panel.label);
  return plan;
}

}  // namespace orv::lin
