// Links and the clipboard.
// Internal to the Linux backend (linux_platform.cpp puts the parts together).
#pragma once

#include "platform/linux/backend_shared.h"

namespace orv::lin::backend {

// --- shell and clipboard -------------------------------------------------------------------

class LinuxShell final : public Shell {
 public:
  explicit LinuxShell(Shared& s) : s_(s) {}
  bool OpenLink(const std::string& link) override {
    const OpenResult r = OpenWithDefaultHandler(link);
    Json e{{"ev", "shell"}, {"op", "open"}, {"file", link}, {"result", r.done ? 42 : 2}, {"how", r.how}};
    if (!r.done) e["error"] = r.error;
    s_.log.Record(e);
    return r.done;
  }
  bool ClipboardClear() override {
    const bool ok = orv::lin::ClipboardClear();
    s_.log.Record({{"ev", "clipboard"}, {"op", "clear"}, {"ok", ok}});
    return ok;
  }
  bool ClipboardSetText(const std::string& text) override {
    const bool ok = orv::lin::ClipboardSetText(text);
    s_.log.Record({{"ev", "clipboard"}, {"op", "set"}, {"text", text}, {"ok", ok}});
    return ok;
  }
 private:
  Shared& s_;
};

}  // namespace orv::lin::backend
