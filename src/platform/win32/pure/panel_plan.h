// The control panel window planned from the program's description of it: menus with
// their items, the buttons in tab order, the picture and the label, in pixels for a
// display's twips per pixel, and the keyboard shortcuts as accelerator entries. Every menu
// item and button gets a command identifier, counted from 1000 in menu order, then the
// buttons'.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace orv::win32 {

// 1440 twips make an inch: twips per pixel for a display's dots per inch (96 when the
// value is unknown or 0).
double TwipsPerPixelForDpi(std::uint32_t dpi);
// Twips to whole pixels, rounded to the nearest.
int TwipsToPixels(int twips, double twipsPerPixel);

struct PixelRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

struct Shortcut {
  std::uint16_t virtualKey = 0;
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool operator==(const Shortcut&) const = default;
};
// "F1" .. "F24", a letter or digit, with "Ctrl+", "Shift+", "Alt+" in front; nullopt for
// anything else.
std::optional<Shortcut> ParseShortcut(const std::string& text);

struct PlannedItem {
  int id = 0;            // command identifier (WM_COMMAND)
  std::string control;   // mnuFileExit ...
  std::string text;      // caption, then a tab and the shortcut when there is one
  bool checked = false;  // check mark at start
};

struct PlannedMenu {
  std::string control;
  std::string caption;
  std::vector<PlannedItem> items;
};

struct PlannedButton {
  int id = 0;
  std::string control;
  std::string caption;
  PixelRect rect;
};

struct PlannedAccelerator {
  int id = 0;
  Shortcut key;
};

struct PanelPlan {
  std::string caption;
  int clientWidth = 0;
  int clientHeight = 0;
  std::vector<PlannedMenu> menus;
  std::vector<PlannedButton> buttons;  // in tab order: the first is focused
  PixelRect picture;
  PixelRect label;
  std::string labelText;
  std::string buttonFont;
  std::string labelFont;
  std::vector<PlannedAccelerator> accelerators;
};

PanelPlan PlanPanel(const PanelDescription& panel, double twipsPerPixel);

// The control a command identifier of the plan stands for; nullptr when none.
const std::string* ControlForCommandId(const PanelPlan& plan, int id);

}  // namespace orv::win32
