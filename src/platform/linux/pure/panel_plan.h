// The control panel planned for GTK from the program's description of it.
//
// The description's captions mark the access letter with "&" ("&&" is a literal
// ampersand), as Windows menus do; GTK marks it with "_" ("__" is a literal underscore).
// Shortcuts ("F1", "Ctrl+M") become GTK accelerator names ("F1", "<Control>m"). The
// description's places are in 1440ths of an inch; the panel's client area is laid out at 15
// of them a pixel (96 dots per inch), below the menu bar.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace orv::lin {

// "&File" -> "_File", "Save_As" -> "Save__As", "Fish && Chips" -> "Fish & Chips".
std::string MnemonicLabel(const std::string& caption);
// "F1" .. "F24", a letter or digit, with "Ctrl+", "Shift+", "Alt+" in front; nullopt for
// anything else.
std::optional<std::string> GtkAccelerator(const std::string& shortcut);

inline constexpr int kLayoutUnitsPerPixel = 15;
int PixelsForLayoutUnits(int units);

struct PixelBox {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelBox&) const = default;
};

struct GtkPlannedItem {
  std::string control;      // mnuFileExit ...
  std::string label;        // with GTK's mnemonic marks
  std::string accelerator;  // GTK accelerator name, "" for none
  bool checkable = false;   // made as a check item (the items checked at start)
  bool checked = false;     // checked at start
};

struct GtkPlannedMenu {
  std::string control;  // mnuFile ...
  std::string label;    // "_File"
  std::vector<GtkPlannedItem> items;
};

struct GtkPlannedButton {
  std::string control;
  std::string label;  // the caption, as shown (the buttons have no access letters)
  PixelBox box;
};

struct GtkPanelPlan {
  std::string title;
  int clientWidth = 0;  // pixels, below the menu bar
  int clientHeight = 0;
  std::vector<GtkPlannedMenu> menus;
  std::vector<GtkPlannedButton> buttons;  // in tab order: the first takes the focus
  PixelBox picture;
  PixelBox label;
  std::string labelText;
};

GtkPanelPlan PlanGtkPanel(const PanelDescription& panel);

}  // namespace orv::lin
