#include "platform/linux/linux_platform.h"

#include <chrono>

#include "platform/linux/backend_files.h"
#include "platform/linux/backend_input.h"
#include "platform/linux/backend_media.h"
#include "platform/linux/backend_shared.h"
#include "platform/linux/backend_shell.h"
#include "platform/linux/backend_speech.h"
#include "platform/linux/backend_start_at_logon.h"
#include "platform/linux/backend_toolkit.h"

namespace orv::lin {

namespace backend {

// --- everything together -----------------------------------------------------------------

class LinuxBackend final : public Backend {
 public:
  LinuxBackend()
      : input_(s_),
        reading_([this](Point p) -> std::optional<AccessibleAtPoint> {
          if (!s_.lookup) return std::nullopt;
          if (s_.kwin) return s_.lookup->At(p.x, p.y, s_.kwin->WindowAt(p.x, p.y));
          return s_.lookup->At(p.x, p.y);
        }),
        media_(s_), engines_(s_, [this] { toolkit_.PumpMessages(); }),
        logon_(s_), shell_(s_), toolkit_(s_), files_(s_),
        platform_{reading_, media_, engines_, logon_, shell_, toolkit_, files_, input_} {}

  bool Init(const BackendOptions& options, std::string* error) {
    s_.options = options;
    if (!options.logPath.empty() && !s_.log.Open(options.logPath, error)) return false;
    std::unique_ptr<KWinPointer> kwin;
    if (WaylandSession()) {
      // KDE Plasma's Wayland desktop: the pointer and the window under it from KWin. On
      // another Wayland desktop, XWayland's windows through X11 where it gives an X display.
      std::string why;
      kwin = KWinPointer::Open(&why);
      const char* display = std::getenv("DISPLAY");
      if (!kwin && !(display && *display)) {
        if (error) {
          *error = "on this Wayland desktop the pointer cannot be followed (" + why +
                   "); Orvella follows it on KDE Plasma (KWin) and in X11 sessions";
        }
        return false;
      }
      if (!kwin) {
        std::fprintf(stderr, "orvella: %s; only XWayland's windows can be followed\n", why.c_str());
        s_.missingFeatures =
            "On this Wayland desktop Orvella can follow the pointer and read only over programs that run through "
            "XWayland. For every program, log in to an X11 session.";
      }
    }
    if (kwin) {
      s_.kwin = kwin.get();
      s_.input = std::move(kwin);
      s_.missingFeatures =
          "On this Wayland desktop Orvella cannot hear mouse clicks, Ctrl or Shift: click words, the Ctrl and Shift "
          "announcements and spelling are missing. The pointer's tones and the reading of what lies under it go on. "
          "For all of them, log in to an X11 session (Plasma (X11)).";
    } else {
      s_.input = PointerAndKeys::Open("", error);
    }
    if (!s_.input) return false;
    s_.files = ProgramFiles::FromEnvironment();
    if (!s_.files) {
      if (error) *error = "no home folder is known, so the settings have nowhere to go";
      return false;
    }
    LookupOptions lookup;
    lookup.helperPath = options.helperPath.empty() ? FindAccessibilityHelper(RunningExecutable()) : options.helperPath;
    if (lookup.helperPath.empty()) {
      s_.lookupError = "the accessibility helper orvella-atspi is not installed";
    } else {
      s_.lookup = AccessibleLookup::Start(lookup, &s_.lookupError);
    }
    if (!s_.lookup) std::fprintf(stderr, "orvella: nothing under the pointer can be read: %s\n", s_.lookupError.c_str());
    s_.log.Record({{"ev", "start"}, {"session", s_.kwin ? "wayland-kwin" : "x11"},
                   {"mono", std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count()}, {"helper", lookup.helperPath}, {"helper_pid", s_.lookup ? s_.lookup->HelperPid() : 0},
                   {"config", orv::lin::ProgramFolder(s_.files->Dirs(), FilePlace::Config)},
                   {"state", orv::lin::ProgramFolder(s_.files->Dirs(), FilePlace::State)}});
    // The end of the session, or a polite request to end: as when the panel is closed.
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
      g_unix_signal_add(sig, +[](gpointer self) -> gboolean {
        static_cast<GtkToolkit*>(self)->Terminate();
        return G_SOURCE_REMOVE;
      }, &toolkit_);
    }
    return true;
  }

  Platform& platform() override { return platform_; }
  void ShowPanel() override { toolkit_.ShowPanel(); }
  int RunMainLoop() override { return toolkit_.Run(); }

 private:
  Shared s_;
  LinuxInput input_;
  LinuxReading reading_;  // pure/linux_reading.h
  LinuxMedia media_;
  LinuxEngines engines_;
  LinuxStartAtLogon logon_;
  LinuxShell shell_;
  GtkToolkit toolkit_;
  LinuxFiles files_;
  Platform platform_;
};

}  // namespace backend

std::string FindAccessibilityHelper(const std::string& executable) {
  using backend::FolderOf;
  using backend::IsFile;
  const std::string folder = FolderOf(executable);
  for (const std::string& candidate : {folder + "/orvella-atspi", folder + "/../lib/orvella/orvella-atspi"}) {
    if (IsFile(candidate) && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::unique_ptr<Backend> Backend::Create(const BackendOptions& options, std::string* error) {
  auto made = std::make_unique<backend::LinuxBackend>();
  if (!made->Init(options, error)) return nullptr;
  return made;
}

}  // namespace orv::lin
