#include "platform/linux/wayland/kwin_pointer.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace orv::lin {

bool WaylandSession() {
  return IsWaylandSession(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"), std::getenv("ORVELLA_SESSION"));
}

namespace {

constexpr const char* kKWin = "org.kde.KWin";
constexpr const char* kScripting = "org.kde.kwin.Scripting";
constexpr const char* kInterfaceXml =
    "<node><interface name='org.orvella.Pointer'><method name='Moved'><arg type='s' direction='in'/></method>"
    "</interface></node>";

class Reporter final : public KWinPointer {
 public:
  ~Reporter() override {
    if (bus_) {
      if (!plugin_.empty()) Call("unloadScript", g_variant_new("(s)", plugin_.c_str()), nullptr);
      if (objectId_) g_dbus_connection_unregister_object(bus_, objectId_);
      g_object_unref(bus_);
    }
    if (!scriptPath_.empty()) unlink(scriptPath_.c_str());
    for (const int fd : pipe_) {
      if (fd >= 0) close(fd);
    }
  }

  bool Start(std::string* error) {
    GError* e = nullptr;
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &e);
    if (!bus_) return Fail(error, "no session bus", e);
    if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return Fail(error, std::strerror(errno), nullptr);
    // Only KWin may report: the owner of its name now (a KWin started again is looked up again).
    if (!LearnKWin()) return Fail(error, "KWin is not running on the session bus (org.kde.KWin)", nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterfaceXml, nullptr);
    static const GDBusInterfaceVTable vtable = {&Reporter::OnCall, nullptr, nullptr, {}};
    objectId_ = g_dbus_connection_register_object(bus_, "/org/orvella/Pointer", node->interfaces[0], &vtable, this,
                                                  nullptr, &e);
    g_dbus_node_info_unref(node);
    if (!objectId_) return Fail(error, "the pointer's reports cannot be received", e);
    // The script, in the user's runtime folder, readable by the user alone.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') return Fail(error, "no runtime folder (XDG_RUNTIME_DIR) for KWin's script", nullptr);
    plugin_ = "orvella-pointer-" + std::to_string(getuid());
    scriptPath_ = std::string(runtime) + "/" + plugin_ + ".js";
    {
      const int fd = open(scriptPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (fd < 0) return Fail(error, "cannot write KWin's script: " + std::string(std::strerror(errno)), nullptr);
      const std::string text = KWinPointerScript(g_dbus_connection_get_unique_name(bus_));
      const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      close(fd);
      if (!written) return Fail(error, "cannot write KWin's script", nullptr);
    }
    // A script left by a copy of the program that was killed reports to nobody: replaced.
    Call("unloadScript", g_variant_new("(s)", plugin_.c_str()), nullptr);
    GVariant* id = Call("loadScript", g_variant_new("(ss)", scriptPath_.c_str(), plugin_.c_str()), &e);
    if (!id) return Fail(error, "KWin refused the script", e);
    gint32 number = -1;
    g_variant_get(id, "(i)", &number);
    g_variant_unref(id);
    if (number < 0) return Fail(error, "KWin refused the script", nullptr);
    GVariant* started = Call("start", nullptr, &e);
    if (!started) return Fail(error, "KWin did not start the script", e);
    g_variant_unref(started);
    return true;
  }

  std::optional<ScreenPoint> Pointer() override {
    if (!last_) return std::nullopt;
    return ScreenPoint{last_->x, last_->y};
  }
  std::optional<KeyState> Key(ModifierKey) override { return std::nullopt; }
  std::optional<KeyState> LeftButton() override { return std::nullopt; }
  std::optional<ScreenSize> Screen() override {
    if (!last_) return std::nullopt;
    return ScreenSize{last_->screenWidth, last_->screenHeight};
  }
  bool TakeActivity() override {
    char buffer[256];
    while (read(pipe_[0], buffer, sizeof buffer) > 0) {
    }
    const bool moved = moved_;
    moved_ = false;
    return moved;
  }
  void Drain() override {}
  int ConnectionFd() const override { return pipe_[0]; }
  // Every move, another program's among them, comes as a report.
  int WarpFd() const override { return pipe_[0]; }

  std::optional<WindowAtPoint> WindowAt(std::int32_t x, std::int32_t y) const override {
    if (!last_ || last_->x != x || last_->y != y) return std::nullopt;
    return last_->window;
  }

 private:
  bool Fail(std::string* error, const std::string& why, GError* e) {
    if (error) *error = why + (e ? std::string(": ") + e->message : std::string());
    if (e) g_error_free(e);
    return false;
  }

  GVariant* Call(const char* method, GVariant* args, GError** e) {
    return g_dbus_connection_call_sync(bus_, kKWin, "/Scripting", kScripting, method, args, nullptr,
                                       G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, e);
  }

  bool LearnKWin() {
    GVariant* owner = g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "GetNameOwner", g_variant_new("(s)", kKWin),
                                                  G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr);
    if (!owner) return false;
    const gchar* name = nullptr;
    g_variant_get(owner, "(&s)", &name);
    kwinOwner_ = name ? name : "";
    g_variant_unref(owner);
    return !kwinOwner_.empty();
  }

  static void OnCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto* r = static_cast<Reporter*>(self);
    if (!sender || (r->kwinOwner_ != sender && !(r->LearnKWin() && r->kwinOwner_ == sender))) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied",
                                                 "only KWin reports the pointer");
      return;
    }
    if (std::strcmp(method, "Moved") == 0) {
      const gchar* text = nullptr;
      g_variant_get(parameters, "(&s)", &text);
      if (const auto report = ParseKWinReport(text ? text : "")) {
        r->last_ = report;
        r->moved_ = true;
        const char one = 1;
        if (write(r->pipe_[1], &one, 1) < 0) {
          // A full pipe already wakes the program.
        }
      }
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  GDBusConnection* bus_ = nullptr;
  guint objectId_ = 0;
  int pipe_[2] = {-1, -1};
  std::string kwinOwner_;
  std::string plugin_;
  std::string scriptPath_;
  std::optional<KWinReport> last_;
  bool moved_ = false;
};

}  // namespace

std::unique_ptr<KWinPointer> KWinPointer::Open(std::string* error) {
  auto r = std::make_unique<Reporter>();
  if (!r->Start(error)) return nullptr;
  return r;
}

}  // namespace orv::lin
