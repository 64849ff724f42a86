#include "platform/linux/gtk_panel.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <map>
#include <vector>

#include "platform/linux/pure/panel_plan.h"
#include "platform/common/logo.h"

namespace orv::lin {

namespace {

GdkPixbuf* LogoPixbuf() {
  const auto bmp = LogoBmp();
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("bmp", nullptr);
  if (!loader) return nullptr;
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, bmp.data(), bmp.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf) g_object_ref(pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return pixbuf;
}

class Panel;

struct ItemSlot {
  Panel* panel = nullptr;
  std::string control;
  GtkPlannedItem plan;
  GtkWidget* item = nullptr;
  GtkWidget* menu = nullptr;
  gulong handler = 0;
  bool checkable = false;
  bool checked = false;
};

class Panel final : public GtkPanel {
 public:
  Panel(const PanelDescription& description, PanelEvents events) : events_(std::move(events)) {
    const GtkPanelPlan plan = PlanGtkPanel(description);
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(window_);
    gtk_window_set_title(GTK_WINDOW(window_), plan.title.c_str());
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
    accel_ = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(window_), accel_);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window_), box);
    GtkWidget* bar = gtk_menu_bar_new();
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    for (const auto& menu : plan.menus) {
      GtkWidget* top = gtk_menu_item_new_with_mnemonic(menu.label.c_str());
      gtk_widget_set_name(top, menu.control.c_str());
      GtkWidget* list = gtk_menu_new();
      gtk_menu_set_accel_group(GTK_MENU(list), accel_);
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), list);
      gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
      for (const auto& item : menu.items) {
        auto slot = std::make_unique<ItemSlot>();
        slot->panel = this;
        slot->control = item.control;
        slot->plan = item;
        slot->menu = list;
        slot->checkable = item.checkable;
        slot->checked = item.checked;
        MakeItem(*slot, -1);
        slots_[item.control] = std::move(slot);
      }
    }

    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, plan.clientWidth, plan.clientHeight);
    gtk_box_pack_start(GTK_BOX(box), fixed, TRUE, TRUE, 0);
    // The picture lies behind the buttons: children are drawn in the order they were added.
    if (GdkPixbuf* logo = LogoPixbuf()) {
      GdkPixbuf* scaled = gdk_pixbuf_scale_simple(logo, plan.picture.width, plan.picture.height, GDK_INTERP_BILINEAR);
      GtkWidget* image = gtk_image_new_from_pixbuf(scaled ? scaled : logo);
      if (scaled) g_object_unref(scaled);
      g_object_unref(logo);
      gtk_fixed_put(GTK_FIXED(fixed), image, plan.picture.x, plan.picture.y);
    }
    GtkWidget* label = gtk_label_new(plan.labelText.c_str());
    gtk_widget_set_size_request(label, plan.label.width, plan.label.height);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_fixed_put(GTK_FIXED(fixed), label, plan.label.x, plan.label.y);
    // The layout's buttons are 25 pixels high, less than the theme's padding allows.
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, "button { min-height: 0; padding-top: 0; padding-bottom: 0; }", -1, nullptr);
    GList* chain = nullptr;
    for (const auto& b : plan.buttons) {
      GtkWidget* button = gtk_button_new_with_label(b.label.c_str());
      gtk_style_context_add_provider(gtk_widget_get_style_context(button), GTK_STYLE_PROVIDER(css),
                                     GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
      gtk_widget_set_name(button, b.control.c_str());
      gtk_widget_set_size_request(button, b.box.width, b.box.height);
      gtk_fixed_put(GTK_FIXED(fixed), button, b.box.x, b.box.y);
      buttonControls_.push_back(std::make_unique<std::pair<Panel*, std::string>>(this, b.control));
      g_signal_connect(button, "clicked", G_CALLBACK(OnButton), buttonControls_.back().get());
      chain = g_list_append(chain, button);
      if (!firstButton_) firstButton_ = button;
    }
    g_object_unref(css);
    // Tab goes through the buttons in the table's order, not in the order of their places.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_focus_chain(GTK_CONTAINER(fixed), chain);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_list_free(chain);
    if (firstButton_) gtk_window_set_focus(GTK_WINDOW(window_), firstButton_);
  }

  ~Panel() override {
    gtk_widget_destroy(window_);
    g_object_unref(window_);
    g_object_unref(accel_);
  }

  void Show() override {
    gtk_widget_show_all(window_);
    if (firstButton_) {
      gtk_widget_grab_focus(firstButton_);
      // Focus given before the window is on the screen does not reach the containers; without
      // this the first Tab would start the chain again at the button that already has the
      // focus, and seem to do nothing.
      for (GtkWidget* w = firstButton_; GtkWidget* parent = gtk_widget_get_parent(w); w = parent) {
        gtk_container_set_focus_child(GTK_CONTAINER(parent), w);
      }
    }
  }
  void Minimize() override { gtk_window_iconify(GTK_WINDOW(window_)); }

  bool SetChecked(const std::string& control, bool checked) override {
    const auto it = slots_.find(control);
    if (it == slots_.end()) return false;
    ItemSlot& slot = *it->second;
    if (!slot.checkable) {
      if (!checked) return true;
      // A plain item that the program checks becomes a check item in its place.
      GList* children = gtk_container_get_children(GTK_CONTAINER(slot.menu));
      const int position = g_list_index(children, slot.item);
      g_list_free(children);
      gtk_widget_destroy(slot.item);
      slot.checkable = true;
      slot.checked = checked;
      MakeItem(slot, position);
      return true;
    }
    slot.checked = checked;
    ShowMark(slot);
    return true;
  }

  std::optional<bool> Checked(const std::string& control) override {
    const auto it = slots_.find(control);
    if (it == slots_.end()) return std::nullopt;
    return it->second->checkable && it->second->checked;
  }

  unsigned long XWindow() override {
    GdkWindow* w = gtk_widget_get_window(window_);
    if (!w || !GDK_IS_X11_WINDOW(w)) return 0;
    return gdk_x11_window_get_xid(w);
  }

  void Deliver(const std::string& control) {
    if (events_.command) events_.command(control);
  }

 private:
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
    auto* p = static_cast<Panel*>(self);
    if (p->events_.closeRequested) p->events_.closeRequested();
    return TRUE;  // the program ends itself
  }

  static void OnButton(GtkButton*, gpointer data) {
    auto* pc = static_cast<std::pair<Panel*, std::string>*>(data);
    pc->first->Deliver(pc->second);
  }

  static void OnItem(GtkMenuItem*, gpointer data) {
    auto* s = static_cast<ItemSlot*>(data);
    // The mark shows what the program says, not GTK's own toggle.
    if (s->checkable) s->panel->ShowMark(*s);
    s->panel->Deliver(s->control);
  }

  void MakeItem(ItemSlot& slot, int position) {
    GtkWidget* item = slot.checkable ? gtk_check_menu_item_new_with_mnemonic(slot.plan.label.c_str())
                                     : gtk_menu_item_new_with_mnemonic(slot.plan.label.c_str());
    gtk_widget_set_name(item, slot.control.c_str());
    if (!slot.plan.accelerator.empty()) {
      guint key = 0;
      GdkModifierType mods{};
      gtk_accelerator_parse(slot.plan.accelerator.c_str(), &key, &mods);
      if (key) gtk_widget_add_accelerator(item, "activate", accel_, key, mods, GTK_ACCEL_VISIBLE);
    }
    slot.item = item;
    if (slot.checkable) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), slot.checked);
    slot.handler = g_signal_connect(item, "activate", G_CALLBACK(OnItem), &slot);
    if (position >= 0) {
      gtk_menu_shell_insert(GTK_MENU_SHELL(slot.menu), item, position);
    } else {
      gtk_menu_shell_append(GTK_MENU_SHELL(slot.menu), item);
    }
    gtk_widget_show(item);
  }

  void ShowMark(ItemSlot& slot) {
    auto* check = GTK_CHECK_MENU_ITEM(slot.item);
    if (gtk_check_menu_item_get_active(check) == slot.checked) return;
    // Setting the mark activates the item once more: keep that from running the command.
    g_signal_handler_block(slot.item, slot.handler);
    gtk_check_menu_item_set_active(check, slot.checked);
    g_signal_handler_unblock(slot.item, slot.handler);
  }

  PanelEvents events_;
  GtkWidget* window_ = nullptr;
  GtkAccelGroup* accel_ = nullptr;
  GtkWidget* firstButton_ = nullptr;
  std::map<std::string, std::unique_ptr<ItemSlot>> slots_;
  std::vector<std::unique_ptr<std::pair<Panel*, std::string>>> buttonControls_;
};

constexpr int kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7;

struct BoxKeys {
  bool yesNo = false;
};

gboolean OnBoxKey(GtkWidget* dialog, GdkEventKey* event, gpointer data) {
  const auto* keys = static_cast<const BoxKeys*>(data);
  if (!keys->yesNo || (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK))) return FALSE;
  // Y and N answer without Alt, as in the Windows box.
  switch (gdk_keyval_to_lower(event->keyval)) {
    case GDK_KEY_y: gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES); return TRUE;
    case GDK_KEY_n: gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_NO); return TRUE;
    default: return FALSE;
  }
}

void PresentBox(GtkWidget* dialog, const std::string& title) {
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  // The panel is usually minimised: the box stands on its own, above other windows, and
  // takes the keyboard.
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_widget_show_all(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace

std::unique_ptr<GtkPanel> GtkPanel::Create(const PanelDescription& description, PanelEvents events) {
  return std::make_unique<Panel>(description, std::move(events));
}

int RunMessageBox(const std::string& prompt, int buttons, const std::string& title) {
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL,
                                             buttons == 3 || buttons == 4 ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                             GTK_BUTTONS_NONE, "%s", prompt.c_str());
  BoxKeys keys;
  GtkWidget* focus = nullptr;
  if (buttons == 3 || buttons == 4) {
    keys.yesNo = true;
    focus = gtk_dialog_add_button(GTK_DIALOG(dialog), "_Yes", GTK_RESPONSE_YES);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "_No", GTK_RESPONSE_NO);
    if (buttons == 3) gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES);
  } else {
    focus = gtk_dialog_add_button(GTK_DIALOG(dialog), "_OK", GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  }
  g_signal_connect(dialog, "key-press-event", G_CALLBACK(OnBoxKey), &keys);
  PresentBox(dialog, title);
  gtk_widget_grab_focus(focus);
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  switch (response) {
    case GTK_RESPONSE_YES: return kAnswerYes;
    case GTK_RESPONSE_NO: return kAnswerNo;
    case GTK_RESPONSE_OK: return kAnswerOk;
    default:
      // Escape or the close button: an OK box answers OK, as the Windows box does; the
      // others count as no choice.
      return buttons == 3 || buttons == 4 ? kAnswerCancel : kAnswerOk;
  }
}

std::optional<std::string> RunInputBox(const std::string& prompt, const std::string& title,
                                       const std::string& proposed) {
  GtkWidget* dialog = gtk_dialog_new_with_buttons(title.c_str(), nullptr, GTK_DIALOG_MODAL, "_OK", GTK_RESPONSE_OK,
                                                  "_Cancel", GTK_RESPONSE_CANCEL, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  gtk_container_set_border_width(GTK_CONTAINER(area), 12);
  gtk_box_set_spacing(GTK_BOX(area), 8);
  GtkWidget* label = gtk_label_new(prompt.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(entry), proposed.c_str());
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  // The prompt names the entry for screen readers.
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), entry);
  gtk_box_pack_start(GTK_BOX(area), label, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(area), entry, FALSE, FALSE, 0);
  PresentBox(dialog, title);
  gtk_widget_grab_focus(entry);
  gtk_editable_select_region(GTK_EDITABLE(entry), 0, -1);
  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  std::optional<std::string> answer;
  if (response == GTK_RESPONSE_OK) answer = gtk_entry_get_text(GTK_ENTRY(entry));
  gtk_widget_destroy(dialog);
  return answer;
}

DoubleClickLimits DesktopDoubleClickLimits() {
  DoubleClickLimits limits;
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return limits;
  gint time = 0, distance = 0;
  g_object_get(settings, "gtk-double-click-time", &time, "gtk-double-click-distance", &distance, nullptr);
  if (time > 0) limits.timeMs = static_cast<std::uint32_t>(time);
  if (distance >= 0) limits.distance = distance;
  return limits;
}

}  // namespace orv::lin
