// The control panel's command table and layout, as data.
//
// One table names every menu item and button of the control panel: its caption (with "&"
// before the access letter), the menu it belongs to, its shortcut and the handler it runs.
// DescribePanel() turns the table and the layout into the panel's description, which the
// program hands to the toolkit (Toolkit::MakePanel) to draw; the scenario runner invokes
// any command by its control name or shortcut.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace orv {

class Mouse;

struct Command {
  std::string control;   // mnuFileExit, cmdSpeedUpVoice ...
  std::string caption;   // as shown, "&" marking the access letter
  std::string menu;      // top-level menu control (mnuFile ...); "" for a button
  std::string shortcut;  // "F1", "F11", "F12", "Ctrl+M" or ""
  bool checkedAtStart = false;
  std::function<void(Mouse&)> run;
};

struct TopMenu {
  std::string control;  // mnuFile
  std::string caption;  // "&File"
};

// Places in the layout's units, 1440 to an inch (15 to a pixel at 96 dots per inch): left,
// top, width, height.
struct ControlPlace {
  std::string control;
  std::string kind;  // "button", "picture", "label"
  std::string caption;
  int left, top, width, height;
  int tabIndex;  // -1 for controls outside the tab order
  std::string font;
};

struct PanelLayout {
  std::string caption;
  int clientWidth;
  int clientHeight;
  std::vector<ControlPlace> controls;
  std::string labelText;
};

const std::vector<TopMenu>& TopMenus();
// Menu items in menu order, then the buttons.
const std::vector<Command>& Commands();
const PanelLayout& Layout();
// The command for a control name, or for a shortcut such as "F1" or "Ctrl+M"; nullptr
// when there is none.
const Command* FindCommand(const std::string& controlOrShortcut);
// The control panel as the toolkit draws it: each top-level menu with its commands in
// table order, the buttons in tab order with their places and the first one's font, the
// picture and the label.
PanelDescription DescribePanel();

}  // namespace orv
