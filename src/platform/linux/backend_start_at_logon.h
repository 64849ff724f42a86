// Starting at logon: the account's XDG autostart entry.
// Internal to the Linux backend (linux_platform.cpp puts the parts together).
#pragma once

#include "platform/linux/backend_shared.h"

namespace orv::lin::backend {

// --- starting at logon ---------------------------------------------------------------------

// The account's own XDG autostart entry. Every user's (/etc/xdg/autostart) would need root:
// the program never makes one, and one made by the administrator is reported as there.
class LinuxStartAtLogon final : public StartAtLogon {
 public:
  explicit LinuxStartAtLogon(Shared& s) : s_(s) {}
  bool Install(LogonScope scope) override {
    if (scope == LogonScope::EveryUser) return false;
    const std::string program = InstalledExecutable();
    const AutostartResult r = program.empty()
                                  ? AutostartResult{false, "the program's file was removed while it ran, so there is "
                                                           "nothing to start; start Orvella again, then try once more"}
                                  : InstallAutostartEntry(s_.files->Dirs(), program);
    Record("install", r);
    problem_ = r.done ? "" : r.error;
    return r.done;
  }
  std::string InstallProblem() override { return problem_; }
  LogonEntry Remove(LogonScope scope) override {
    if (scope == LogonScope::EveryUser) return Installed(scope);
    const AutostartResult r = RemoveAutostartEntry(s_.files->Dirs());
    Record("remove", r);
    return Installed(scope);
  }
  LogonEntry Installed(LogonScope scope) override {
    if (scope == LogonScope::EveryUser) {
      return IsFile("/etc/xdg/autostart/orvella.desktop") ? LogonEntry::Present : LogonEntry::Absent;
    }
    return AutostartEntryInstalled(s_.files->Dirs()) ? LogonEntry::Present : LogonEntry::Absent;
  }

 private:
  void Record(const char* op, const AutostartResult& r) {
    Json e{{"ev", "autostart"}, {"op", op}, {"path", AutostartEntryPath(s_.files->Dirs())}, {"done", r.done}};
    if (!r.done) e["error"] = r.error;
    s_.log.Record(e);
  }
  Shared& s_;
  std::string problem_;
};

}  // namespace orv::lin::backend
