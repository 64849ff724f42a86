#include "platform/win32/pure/panel_plan.h"

#include <algorithm>
#include <cmath>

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

PanelPlan PlanPanel(const PanelDescription& panel, double twipsPerPixel) {
  PanelPlan plan;
  plan.caption = panel.caption;
  plan.clientWidth = TwipsToPixels(panel.clientWidth, twipsPerPixel);
  plan.clientHeight = TwipsToPixels(panel.clientHeight, twipsPerPixel);
  plan.labelText = panel.labelText;
  plan.buttonFont = panel.buttonFont;
  plan.labelFont = panel.labelFont;

  int nextId = kFirstCommandId;
  for (const auto& menu : panel.menus) {
    PlannedMenu planned{menu.control, menu.caption, {}};
    for (const PanelMenuItem& c : menu.items) {
      PlannedItem item;
      item.id = nextId++;
      item.control = c.control;
      item.text = c.shortcut.empty() ? c.caption : c.caption + "\t" + c.shortcut;
      item.checked = c.checked;
      planned.items.push_back(item);
      if (auto key = ParseShortcut(c.shortcut)) plan.accelerators.push_back({item.id, *key});
    }
    plan.menus.push_back(planned);
  }

  const auto pixels = [&](const PanelPlace& p) {
    return PixelRect{TwipsToPixels(p.left, twipsPerPixel), TwipsToPixels(p.top, twipsPerPixel),
                     TwipsToPixels(p.width, twipsPerPixel), TwipsToPixels(p.height, twipsPerPixel)};
  };
  for (const PanelButton& button : panel.buttons) {
    PlannedButton b;
    b.id = nextId++;
    b.control = button.control;
    b.caption = button.caption;
    b.rect = pixels(button.place);
    plan.buttons.push_back(b);
  }
  plan.picture = pixels(panel.picture);
  plan.label = pixels(panel.label);
  return plan;
}

const std::string* ControlForCommandId(const PanelPlan& plan, int id) {
  for (const auto& menu : plan.menus) {
    for (const auto& item : menu.items) {
      if (item.id == id) return &item.control;
    }
  }
  for (const auto& button : plan.buttons) {
    if (button.id == id) return &button.control;
  }
  return nullptr;
}

}  // namespace orv::win32
