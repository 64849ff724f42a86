// The control panel, its message box and input box, in GTK 3.
//
// Real: the panel window "Orvella Control Center" built from the program's description of
// it (planned in pure/panel_plan.h): the menu bar with its access letters (Alt+letter, or F10 and the arrow keys), check items, the
// accelerators F1, F11, F12 and Ctrl+M, the seven buttons in the table's tab order over the
// logo, and the ownership label; every command is handed on by its control name. The
// check marks show only what the program sets (a check item used from the menu keeps its
// mark until the program sets it). Minimising. The standard message box (OK; Yes and No;
// Yes, No and Cancel) answering Y and N without Alt, Escape and Enter as the Windows box
// does, and the input box (a prompt, an entry holding the proposed answer, OK and
// Cancel). GTK's own accessibility (ATK and the AT-SPI bridge) is left intact: screen
// readers see the menus, buttons and boxes with their names and keys.
// Emulated: the Windows fonts (MS Sans Serif, MS Serif) are the desktop's own font.
// Lacks: Alt alone does not open the menu bar (GTK's key for that is F10).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/pure/clicks.h"
#include "platform/platform.h"

namespace orv::lin {

struct PanelEvents {
  std::function<void(const std::string& control)> command;  // a menu item or button was used
  std::function<void()> closeRequested;                      // the window manager's close
};

class GtkPanel {
 public:
  // gtk_init must have run. The window is made but not shown.
  static std::unique_ptr<GtkPanel> Create(const PanelDescription& description, PanelEvents events);
  virtual ~GtkPanel() = default;

  virtual void Show() = 0;
  virtual void Minimize() = 0;
  // Shows or clears a menu item's check mark; false for a control the panel does not have.
  virtual bool SetChecked(const std::string& control, bool checked) = 0;
  virtual std::optional<bool> Checked(const std::string& control) = 0;
  // The panel's X window (0 before it is shown), so the program can tell its own window.
  virtual unsigned long XWindow() = 0;
};

// Message boxes: buttons 0 = OK, 3 = Yes, No and Cancel, 4 = Yes and No (any other set
// shows OK). The answer: 1 OK, 2 Cancel (or the box closed without a choice), 6 Yes, 7 No.
// The box runs its own main loop until it is answered, so the caller's timers keep running.
int RunMessageBox(const std::string& prompt, int buttons, const std::string& title);
// The typed text, or nullopt when the box was cancelled or closed.
std::optional<std::string> RunInputBox(const std::string& prompt, const std::string& title,
                                       const std::string& proposed);

// The desktop's double-click time and distance (GTK's settings, which follow the
// desktop's XSETTINGS; 400 ms and 5 pixels where none is set).
DoubleClickLimits DesktopDoubleClickLimits();

}  // namespace orv::lin
