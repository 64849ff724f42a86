// What the Linux backend's parts share: the event log, the pointer and keys, the
// accessibility helper, the program's files and the options the program was started with.
// Internal to the Linux backend (linux_platform.cpp puts the parts together).
#pragma once

#include <fcntl.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <functional>
#include <map>
#include <set>

#include "platform/linux/atspi_lookup.h"
#include "platform/linux/autostart.h"
#include "platform/linux/desktop_shell.h"
#include "platform/linux/event_log.h"
#include "platform/linux/fluid_synth.h"
#include "platform/linux/gtk_panel.h"
#include "platform/linux/pure/linux_reading.h"
#include "platform/linux/pure/speech_scales.h"
#include "platform/linux/speechd_voice.h"
#include "platform/linux/wayland/kwin_pointer.h"
#include "platform/linux/x11_clicks.h"
#include "platform/linux/x11_input.h"
#include "platform/linux/xdg_files.h"
#include "platform/reading.h"

namespace orv::lin::backend {

using Json = nlohmann::json;

constexpr int kMmsysErrError = 1;
constexpr int kMmsysErrInvalHandle = 5;
// While the poll timer sleeps, a tick now and then all the same when the X server cannot
// report warps: a pointer that another program moves (a screen reader's mouse routing, a
// warp) makes no raw input event.
constexpr guint kSleepCheckMs = 2000;

inline bool IsFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

inline std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// --- the shared state --------------------------------------------------------------------

class SpeechdEngineVoice;

struct Shared {
  EventLog log;
  // The program's voice while it has one, and the missing part last told through it.
  SpeechdEngineVoice* voice = nullptr;
  std::string toldProblem;
  std::unique_ptr<PointerAndKeys> input;
  // On KDE Plasma's Wayland desktop: the same object as `input`, which also names the window
  // under the pointer; nullptr on X11.
  KWinPointer* kwin = nullptr;
  // What this desktop does not let the program hear, said once ("" when nothing is missing).
  std::string missingFeatures;
  bool toldMissingFeatures = false;
  std::unique_ptr<AccessibleLookup> lookup;
  std::string lookupError;
  std::optional<ProgramFiles> files;
  BackendOptions options;

  // Counts the poll timer's ticks.
  std::uint64_t tick = 0;
};

}  // namespace orv::lin::backend
