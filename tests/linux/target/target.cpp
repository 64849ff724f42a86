// orvella-linux-target: the GTK 3 program the Linux journeys explore. A window "Orvella
// Linux Target" with a menu bar, buttons, labels, a multi-line text view, an entry and a
// list; whenever its layout changes it writes where everything is, in screen coordinates,
// to the JSON file named on its command line (written whole, then renamed), so that no
// journey writes a coordinate down.
//
//   orvella-linux-target LAYOUT.json
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Target {
  std::string layoutPath;
  GtkWidget* window = nullptr;
  std::vector<std::pair<std::string, GtkWidget*>> widgets;  // kind:name, widget
  GtkWidget* list = nullptr;
  std::string lastWritten;
  guint pending = 0;
};

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (const unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      out += b;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Box(const char* kind, const std::string& name, int x, int y, int w, int h) {
  char b[128];
  std::snprintf(b, sizeof b, ",\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d}", x, y, w, h);
  return "{\"kind\":" + Quote(kind) + ",\"name\":" + Quote(name) + b;
}

gboolean WriteLayout(gpointer data) {
  auto* t = static_cast<Target*>(data);
  t->pending = 0;
  GdkWindow* top = gtk_widget_get_window(t->window);
  if (!top || !gtk_widget_get_mapped(t->window)) return G_SOURCE_REMOVE;
  int ox = 0, oy = 0;
  gdk_window_get_origin(top, &ox, &oy);
  GtkAllocation wa;
  gtk_widget_get_allocation(t->window, &wa);
  std::string json = "{\"title\":" + Quote(gtk_window_get_title(GTK_WINDOW(t->window))) +
                     ",\"pid\":" + std::to_string(getpid()) + ",\"window\":" + Box("window", "", ox, oy, wa.width, wa.height) +
                     ",\"widgets\":[";
  bool first = true;
  for (const auto& [name, widget] : t->widgets) {
    int x = 0, y = 0;
    if (!gtk_widget_translate_coordinates(widget, t->window, 0, 0, &x, &y)) continue;
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    const auto colon = name.find(':');
    if (!first) json += ',';
    json += Box(name.substr(0, colon).c_str(), name.substr(colon + 1), ox + x, oy + y, a.width, a.height);
    first = false;
  }
  // The list's rows, each where its cell is shown.
  GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(t->list));
  GtkTreeIter iter;
  for (bool ok = gtk_tree_model_get_iter_first(model, &iter); ok; ok = gtk_tree_model_iter_next(model, &iter)) {
    gchar* text = nullptr;
    gtk_tree_model_get(model, &iter, 0, &text, -1);
    GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
    GdkRectangle cell;
    gtk_tree_view_get_cell_area(GTK_TREE_VIEW(t->list), path, nullptr, &cell);
    gtk_tree_path_free(path);
    int wx = 0, wy = 0, x = 0, y = 0;
    gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(t->list), cell.x, cell.y, &wx, &wy);
    gtk_widget_translate_coordinates(t->list, t->window, wx, wy, &x, &y);
    json += ',';
    json += Box("row", text ? text : "", ox + x, oy + y, cell.width, cell.height);
    g_free(text);
  }
  json += "]}\n";
  if (json != t->lastWritten) {
    const std::string temp = t->layoutPath + ".new";
    if (FILE* f = std::fopen(temp.c_str(), "w")) {
      std::fputs(json.c_str(), f);
      std::fclose(f);
      std::rename(temp.c_str(), t->layoutPath.c_str());
      t->lastWritten = json;
    }
  }
  return G_SOURCE_REMOVE;
}

void LayoutChanged(Target* t) {
  if (!t->pending) t->pending = g_timeout_add(50, WriteLayout, t);
}

GtkWidget* Keep(Target* t, const std::string& kindAndName, GtkWidget* w) {
  t->widgets.emplace_back(kindAndName, w);
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: orvella-linux-target LAYOUT.json\n");
    return 2;
  }
  Target t;
  t.layoutPath = argv[1];
  t.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(t.window), "Orvella Linux Target");
  gtk_window_set_default_size(GTK_WINDOW(t.window), 520, 420);
  g_signal_connect(t.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  gtk_container_add(GTK_CONTAINER(t.window), box);

  GtkWidget* bar = gtk_menu_bar_new();
  for (const auto& [menu, items] : std::vector<std::pair<const char*, std::vector<const char*>>>{
           {"_File", {"_Open", "_Quit"}}, {"_Edit", {"_Copy", "_Paste"}}}) {
    GtkWidget* top = Keep(&t, std::string("menu:") + menu, gtk_menu_item_new_with_mnemonic(menu));
    GtkWidget* list = gtk_menu_new();
    for (const char* item : items) gtk_menu_shell_append(GTK_MENU_SHELL(list), gtk_menu_item_new_with_mnemonic(item));
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), list);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  }
  gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);

  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  for (const char* name : {"Play", "Stop", "Rewind"}) {
    gtk_box_pack_start(GTK_BOX(buttons), Keep(&t, std::string("button:") + name, gtk_button_new_with_label(name)), FALSE,
                       FALSE, 0);
  }
  // A button whose accessible description (what a tooltip becomes) is 1.2 MB long, beside the
  // others. Set as the description itself: GTK's own tooltip window for so long a text keeps
  // the program busy laying it out for seconds, which would be a hung program, not this case.
  {
    GtkWidget* eject = Keep(&t, "button:Eject", gtk_button_new_with_label("Eject"));
    std::string tip;
    while (tip.size() < 1200000) tip += "a very long tooltip ";
    atk_object_set_description(gtk_widget_get_accessible(eject), tip.c_str());
    gtk_box_pack_start(GTK_BOX(buttons), eject, FALSE, FALSE, 0);
  }
  gtk_box_pack_start(GTK_BOX(box), buttons, FALSE, FALSE, 4);

  GtkWidget* status = Keep(&t, "label:Ready to play", gtk_label_new("Ready to play"));
  gtk_label_set_xalign(GTK_LABEL(status), 0);
  gtk_box_pack_start(GTK_BOX(box), status, FALSE, FALSE, 0);

  GtkWidget* entry = Keep(&t, "entry:Name", gtk_entry_new());
  gtk_entry_set_text(GTK_ENTRY(entry), "Hello entry");
  GtkWidget* entryLabel = Keep(&t, "label:Name", gtk_label_new_with_mnemonic("_Name"));
  gtk_label_set_mnemonic_widget(GTK_LABEL(entryLabel), entry);
  GtkWidget* entryRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_box_pack_start(GTK_BOX(entryRow), entryLabel, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(entryRow), entry, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(box), entryRow, FALSE, FALSE, 0);

  GtkWidget* panes = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
  for (const char* fruit : {"Apple", "Banana", "Cherry", "Damson"}) {
    GtkTreeIter iter;
    gtk_list_store_append(store, &iter);
    gtk_list_store_set(store, &iter, 0, fruit, -1);
  }
  t.list = Keep(&t, "list:Fruit", gtk_tree_view_new_with_model(GTK_TREE_MODEL(store)));
  g_object_unref(store);
  gtk_tree_view_append_column(GTK_TREE_VIEW(t.list), gtk_tree_view_column_new_with_attributes(
                                                         "Fruit", gtk_cell_renderer_text_new(), "text", 0, nullptr));
  gtk_widget_set_size_request(t.list, 160, -1);
  gtk_box_pack_start(GTK_BOX(panes), t.list, FALSE, FALSE, 0);

  GtkWidget* view = Keep(&t, "text:Notes", gtk_text_view_new());
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)),
                           "The first line of notes\nA second line here\nAnd the third line ends it", -1);
  gtk_box_pack_start(GTK_BOX(panes), view, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(box), panes, TRUE, TRUE, 0);

  g_signal_connect_swapped(t.window, "configure-event", G_CALLBACK(+[](Target* target) -> gboolean {
                             LayoutChanged(target);
                             return FALSE;
                           }),
                           &t);
  g_signal_connect_swapped(t.window, "size-allocate", G_CALLBACK(+[](Target* target) { LayoutChanged(target); }), &t);
  g_signal_connect_swapped(t.window, "map-event", G_CALLBACK(+[](Target* target) -> gboolean {
                             LayoutChanged(target);
                             return FALSE;
                           }),
                           &t);
  gtk_widget_show_all(t.window);
  gtk_main();
  return 0;
}
