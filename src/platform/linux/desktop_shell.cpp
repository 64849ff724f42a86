#include "platform/linux/desktop_shell.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

namespace orv::lin {

bool ClipboardSetText(const std::string& text) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (!clipboard) return false;
  gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);
  return true;
}

bool ClipboardClear() { return ClipboardSetText(""); }

OpenResult OpenWithDefaultHandler(const std::string& uri) {
  OpenResult r;
  // A link is an argument, never an option of the program that opens it.
  if (uri.empty() || uri[0] == '-') {
    r.error = "not a link: " + uri;
    return r;
  }
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    r.done = true;
    r.how = "gio";
    return r;
  }
  r.error = error ? error->message : "no handler";
  g_clear_error(&error);
  gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(uri.c_str()), nullptr};
  if (g_spawn_async(nullptr, argv, nullptr, static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH), nullptr, nullptr, nullptr,
                    &error)) {
    r.done = true;
    r.how = "xdg-open";
    r.error.clear();
    return r;
  }
  r.error += std::string("; xdg-open: ") + (error ? error->message : "could not be started");
  g_clear_error(&error);
  return r;
}

}  // namespace orv::lin
