// The clipboard and opening a link, for the crash report.
//
// Real: the desktop's clipboard through GTK (the text is offered to a clipboard manager, so
// that it outlives the program where the desktop has one), and links opened with the
// desktop's default handler for their scheme (GIO's choice, as the desktop's file manager and
// browsers make it; "mailto:" opens the user's mail program), or with xdg-open when GIO
// finds no handler. xdg-open is started with the link as its one argument, never through
// a shell.
// Emulated: clearing the clipboard puts empty text on it (an X clipboard has no empty state
// that another program can take over). Lacks: a clipboard without a running program on
// desktops without a clipboard manager: the text stays available while the program runs.
#pragma once

#include <string>

namespace orv::lin {

// gtk_init must have run.
bool ClipboardSetText(const std::string& text);
bool ClipboardClear();

struct OpenResult {
  bool done = false;
  std::string how;    // "gio" or "xdg-open"
  std::string error;  // why not, when not done
};

OpenResult OpenWithDefaultHandler(const std::string& uri);

}  // namespace orv::lin
