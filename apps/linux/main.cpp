// orvella: the audio mouse on a Linux desktop (an X11 session).
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/mouse.h"
#include "core/version.h"
#include "platform/linux/linux_platform.h"

namespace {

constexpr const char* kHelp =
    "Usage: orvella [--log FILE] [--sound-font FILE]\n"
    "\n"
    "Orvella, the audio mouse: while it runs, the mouse pointer's position is heard as two\n"
    "tones (the higher one rises from left to right, the lower one from the bottom of the\n"
    "screen to the top) and whatever lies under the pointer is spoken. Clicks are announced;\n"
    "holding Shift spells what is said; Ctrl says what kind of object lies under the pointer,\n"
    "Ctrl+Shift names the window it is in. F1 in its control panel gives help.\n"
    "\n"
    "It needs an X11 session (or XWayland), speech-dispatcher, and a General MIDI sound font.\n"
    "Settings: $XDG_CONFIG_HOME/orvella (~/.config/orvella); run status and class lists:\n"
    "$XDG_STATE_HOME/orvella (~/.local/state/orvella).\n"
    "\n"
    "  --log FILE         write everything the program sends (speech, tones, boxes, files)\n"
    "                     to FILE as JSON Lines, one event a line\n"
    "  --sound-font FILE  play the tones with this sound font instead of the best installed\n"
    "  --help             show this text and end\n"
    "  --version          show the version and end\n";

int Refuse(const std::string& why) {
  std::fprintf(stderr, "orvella: %s\nTry 'orvella --help'.\n", why.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  orv::lin::BackendOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("orvella %s\n", orv::ProgramVersion());
      return 0;
    }
    // --soundfont, as the scenario runner once spelled it, is taken too.
    if (arg == "--log" || arg == "--sound-font" || arg == "--soundfont") {
      if (i + 1 >= argc) return Refuse(arg + " needs a file name");
      (arg == "--log" ? options.logPath : options.soundFont) = argv[++i];
      continue;
    }
    return Refuse("unknown option '" + arg + "'");
  }

  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "orvella: no X display can be opened (is DISPLAY set? Orvella needs an X11 session)\n");
    return 1;
  }
  std::string error;
  auto backend = orv::lin::Backend::Create(options, &error);
  if (!backend) {
    std::fprintf(stderr, "orvella: %s\n", error.c_str());
    return 1;
  }
  orv::Mouse mouse(backend->platform());
  if (!mouse.MakePanel()) {
    std::fprintf(stderr, "orvella: the control panel window cannot be made\n");
    return 1;
  }
  backend->platform().toolkit.SetEventSink(&mouse);
  backend->ShowPanel();
  mouse.Form_Load();
  const int code = backend->RunMainLoop();
  backend->platform().toolkit.SetEventSink(nullptr);
  return code;
}
