// The native Linux program's platform: the seam implemented over the desktop's own parts.
//
// Real: the pointer, Ctrl, Shift and the left button from the X server (x11_input.h);
// clicks anywhere from XInput2 (x11_clicks.h); the tones from libfluidsynth
// (fluid_synth.h); speech from the session's speech-dispatcher, in the one voice shape the
// program knows of an engine with voices, a rate and a volume (speechd_voice.h); the
// control panel, its message and input boxes and the poll timer on GTK 3's main loop
// (gtk_panel.h), the timer sleeping at rest until the X server reports an input; the files
// in the XDG folders (xdg_files.h); start at logon as the account's XDG autostart entry
// (autostart.h); the clipboard and links (desktop_shell.h); the reading service over AT-SPI2
// through the accessibility helper (atspi_lookup.h, pure/linux_reading.h), never waiting long
// for it: the object under the pointer with its role and states from AT-SPI's enumerations,
// its name, description and value, the line and word of a text, the entry of a list, table,
// tree or icon view, an open menu's item, a scroll bar's or slider's value, the top window's
// title. With a log file named, everything sent to the outside is written to it too
// (event_log.h).
// Emulated: an entry of a list, table, tree or icon view lies in its view's window, as on
// Windows; the class log and the lists of classes to avoid know an object by its
// application and its role.
// Lacks: scroll bar parts (a scroll bar's value tells where its thumb went); the older speech
// engine shape (there is one speech server); a start at logon for every user (root's).
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace orv::lin {

struct BackendOptions {
  std::string logPath;     // "" = no log
  std::string helperPath;  // the accessibility helper; "" = found beside the program or installed
  std::string soundFont;   // "" = the best General MIDI sound font installed
};

class Backend {
 public:
  // gtk_init must have run. nullptr with the reason in *error when the X display cannot be
  // opened or the log cannot be written.
  static std::unique_ptr<Backend> Create(const BackendOptions& options, std::string* error);
  virtual ~Backend() = default;

  virtual Platform& platform() = 0;
  // Shows the panel, which the program has had the toolkit make (Toolkit::MakePanel); the
  // program minimises it during its start-up.
  virtual void ShowPanel() = 0;
  // Runs GTK's main loop until the panel is closed (by the window manager, at the end of the
  // session, or on SIGTERM); the program's exit code.
  virtual int RunMainLoop() = 0;
};

// Where the accessibility helper lies: beside the program (the build folder), else in
// ../lib/orvella beside the program's folder (an installed /usr/bin/orvella with
// /usr/lib/orvella/orvella-atspi). "" when neither exists.
std::string FindAccessibilityHelper(const std::string& executable);

}  // namespace orv::lin
