#include "platform/win32/pure/panel_plan.h"

#include <algorithm>
#include <cmath>

#include "core/command_table.h"
#include "text/text.h"

namespace orv::win32 {

namespace {
constexpr int kFirstCommandId = 1000;
constexpr std::uint16_t kVkF1 = 0x70;
}  // namespace

double TwipsPerPixelForDpi(std::uint32_t dpi) { return 1440.0 / (dpi == 0 ? 96.0 : static_cast<double>(dpi)); }

int TwipsToPixels(int twips, double twipsPerPixel) {
  if (twipsPerPixel <= 0) return 0;
  return static_cast<int>(std::lround(twips / twipsPerPixel));
}

std::optional<Shortcut> ParseShortcut(const std::string& text) {
  Shortcut s;
  std::string rest = text;
  while (true) {
    const auto plus = rest.find('+');
    if (plus == std::string::npos || plus + 1 == rest.size()) break;
    const auto mod = text::ToLower(rest.substr(0, plus));
    if (mod == "ctrl") {
      s.ctrl = true;
    } else if (mod == "shift") {
      s.shift = true;
    } else if (mod == "alt") {
      s.alt = true;
    } else {
      return std::nullopt;
    }
    rest = rest.substr(plus + 1);
  }
  if (rest.size() == 1) {
    const char c = static_cast<char>(text::UpperChar(static_cast<unsigned char>(rest[0])));
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      s.virtualKey = static_cast<std::uint16_t>(c);
      return s;
    }
    return std::nullopt;
  }
  if (rest.size() >= 2 && (rest[0] == 'F' || rest[0] == 'f') &&
      std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; }) && rest.size() <= 3) {
    const int n = std::stoi(rest.substr(1));
    if (n < 1 || n > 24) return std::nullopt;
    s.virtualKey = static_cast<std::uint16_t>(kVkF1 + n - 1);
    return s;
  }
  return std::nullopt;
}

PanelPlan PlanPanel(double twipsPerPixel) {
  const PanelLayout& layout = Layout();
  const auto& commands = Commands();
  PanelPlan plan;
  plan.caption = layout.caption;
  plan.clientWidth = TwipsToPixels(layout.clientWidth, twipsPerPixel);
  plan.clientHeight = TwipsToPixels(layout.clientHeight, twipsPerPixel);
  plan.labelText = layout.labelText;

  for (const auto& top : TopMenus()) {
    PlannedMenu menu{top.control, top.caption, {}};
    for (std::size_t i = 0; i < commands.size(); ++i) {
      const Command& c = commands[i];
      if (c.menu != top.control) continue;
      PlannedItem item;
      item.id = kFirstCommandId + static_cast<int>(i);
      item.control = c.control;
      item.text = c.shortcut.empty() ? c.caption : c.caption + "\t" + c.shortcut;
      item.checked = c.checkedAtStart;
      menu.items.push_back(item);
      if (auto key = ParseShortcut(c.shortcut)) plan.accelerators.push_back({item.id, *key});
    }
    plan.menus.push_back(menu);
  }

  const auto pixels = [&](const ControlPlace& p) {
    return PixelRect{TwipsToPixels(p.left, twipsPerPixel), TwipsToPixels(p.top, twipsPerPixel),
                     TwipsToPixels(p.width, twipsPerPixel), TwipsToPixels(p.height, twipsPerPixel)};
  };
  std::vector<const ControlPlace*> buttons;
  for (const auto& place : layout.controls) {
    if (place.kind == "button") {
      buttons.push_back(&place);
    } else if (place.kind == "picture") {
      plan.picture = pixels(place);
    } else if (place.kind == "label") {
      plan.label = pixels(place);
      plan.labelFont = place.font;
    }
  }
  std::stable_sort(buttons.begin(), buttons.end(),
                   [](const ControlPlace* a, const ControlPlace* b) { return a->tabIndex < b->tabIndex; });
  for (const ControlPlace* place : buttons) {
    PlannedButton b;
    b.control = place->control;
    b.caption = place->caption;
    b.rect = pixels(*place);
    for (std::size_t i = 0; i < commands.size(); ++i) {
      if (commands[i].control == place->control) b.id = kFirstCommandId + static_cast<int>(i);
    }
    if (plan.buttonFont.empty()) plan.buttonFont = place->font;
    plan.buttons.push_back(b);
  }
  return plan;
}

const std::string* ControlForCommandId(int id) {
  const auto& commands = Commands();
  const int index = id - kFirstCommandId;
  if (index < 0 || index >= static_cast<int>(commands.size())) return nullptr;
  return &commands[static_cast<std::size_t>(index)].control;
}

}  // namespace orv::win32
