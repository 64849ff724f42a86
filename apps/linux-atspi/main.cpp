// orvella-atspi: the accessibility helper of the Linux program. It reads "SEQ X Y" lines on
// its standard input (on Wayland with the window under the point after them) and answers each
// with the object at that screen point, one line on its
// standard output (see platform/linux/pure/lookup_wire.h). It runs as a process of its own
// so that an application that does not answer holds up the helper and never the program.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gio/gio.h>
#include <glib-unix.h>
#include <glib.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/linux/atspi_lookup.h"
#include "platform/linux/atspi_reader.h"
#include "platform/linux/pure/lookup_wire.h"

namespace {

struct Helper {
  std::unique_ptr<orv::lin::AtspiReader> reader;
  orv::lin::LineBuffer lines;
  GMainLoop* loop = nullptr;
};

bool WriteLine(const std::string& line) {
  const std::string out = line + "\n";
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = write(1, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

gboolean OnInput(gint fd, GIOCondition, gpointer data) {
  auto* h = static_cast<Helper*>(data);
  char buffer[4096];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return G_SOURCE_CONTINUE;
  if (n <= 0) {
    // The program closed its end: nothing more will be asked.
    g_main_loop_quit(h->loop);
    return G_SOURCE_REMOVE;
  }
  h->lines.Add(buffer, static_cast<std::size_t>(n));
  for (const auto& line : h->lines.TakeLines()) {
    const auto request = orv::lin::DecodeRequest(line);
    if (!request) continue;
    auto answer = h->reader->At(request->x, request->y, request->window);
    answer.seq = request->seq;
    if (!WriteLine(orv::lin::EncodeAnswer(answer))) {
      g_main_loop_quit(h->loop);
      return G_SOURCE_REMOVE;
    }
  }
  return G_SOURCE_CONTINUE;
}

// The accessibility bus's address as libatspi finds it: the environment, the X root
// window's AT_SPI_BUS property, or the bus launcher asked over the session bus.
std::string AccessibilityBusAddress() {
  if (const char* env = std::getenv("AT_SPI_BUS_ADDRESS"); env && *env) return env;
  if (Display* d = XOpenDisplay(nullptr)) {
    std::string address;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(d, "AT_SPI_BUS", True);
    if (property != None &&
        XGetWindowProperty(d, DefaultRootWindow(d), property, 0, 1024, False, XA_STRING, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 8) {
      address.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data) XFree(data);
    XCloseDisplay(d);
    if (!address.empty()) return address;
  }
  GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!session) return "";
  std::string address;
  GVariant* reply = g_dbus_connection_call_sync(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                                nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 3000, nullptr,
                                                nullptr);
  if (reply) {
    const gchar* a = nullptr;
    g_variant_get(reply, "(&s)", &a);
    if (a) address = a;
    g_variant_unref(reply);
  }
  g_object_unref(session);
  return address;
}

// Whether the accessibility bus can be reached: libatspi ends the process when it cannot.
bool AccessibilityBusReachable() {
  const std::string address = AccessibilityBusAddress();
  if (address.empty()) return false;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (!bus) return false;
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf(
        "orvella-atspi: the accessibility helper of Orvella, the audio mouse.\n"
        "It is started by the program itself: each line \"SEQ X Y\" on its standard input is\n"
        "answered on its standard output with what AT-SPI2 knows of the object at that\n"
        "screen point. It ends with status %d when there is no accessibility bus.\n",
        orv::lin::kHelperExitNoBus);
    return 0;
  }
  signal(SIGPIPE, SIG_IGN);
  if (!AccessibilityBusReachable()) {
    std::fprintf(stderr, "orvella-atspi: the accessibility bus cannot be reached\n");
    return orv::lin::kHelperExitNoBus;
  }
  Helper h;
  std::string error;
  // Without an X display (a Wayland session without XWayland) the program names the window
  // under each point itself.
  orv::lin::AtspiReaderOptions options;
  const char* display = std::getenv("DISPLAY");
  options.withoutX = !display || !*display;
  h.reader = orv::lin::AtspiReader::Open(options, &error);
  if (!h.reader) {
    std::fprintf(stderr, "orvella-atspi: %s\n", error.c_str());
    return 1;
  }
  h.loop = g_main_loop_new(nullptr, FALSE);
  g_unix_fd_add(0, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), OnInput, &h);
  g_main_loop_run(h.loop);
  g_main_loop_unref(h.loop);
  return 0;
}
