/*
 * Builds a GTK menu bar from the flat list of menu entries and routes every choice to one handler.
 * Each item that isn't a separator carries its id as object data: activation reads it back to call
 * the handler, and the search by id compares against it, so a programmatic activation takes the
 * same path as a click.
 */
#include "platform/gtk_menu.h"

#include <map>
#include <string>

#include "main/app_menu.h"

namespace orvel {
namespace {

constexpr const char* kIdKey = "orvel-menu-id";

void on_activate(GtkMenuItem* item, gpointer data) noexcept {
  const auto* handler = static_cast<const MenuHandler*>(data);
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kIdKey));
  if (handler && id) (*handler)(id);
}

// Searches depth first and returns the first match, or null. Menu items are tested before
// containers because a GtkMenuItem is itself a container, whose children are its label and not its
// submenu.
GtkWidget* find_item(GtkWidget* widget, std::string_view id) {
  if (GTK_IS_MENU_ITEM(widget)) {
    const auto* own = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), kIdKey));
    if (own && id == own) return widget;
    if (GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget))) return find_item(sub, id);
    return nullptr;
  }
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkWidget* found = nullptr;
  for (GList* l = children; l && !found; l = l->next) found = find_item(GTK_WIDGET(l->data), id);
  // Frees the list only; the widgets still belong to their container.
  g_list_free(children);
  return found;
}

}  // namespace

GtkWidget* build_menu_bar(GtkAccelGroup* accel, const MenuHandler* handler) {
  GtkWidget* bar = gtk_menu_bar_new();
  std::map<std::string, GtkWidget*, std::less<>> menus;
  // A menu is created at its first entry, so the bar follows the order of first appearance, while
  // the map serves only for lookup.
  for (const MenuEntry& entry : app_menu_entries()) {
    auto it = menus.find(entry.menu);
    if (it == menus.end()) {
      GtkWidget* top = gtk_menu_item_new_with_mnemonic(mnemonic_label(entry.menu).c_str());
      GtkWidget* menu = gtk_menu_new();
      gtk_menu_set_accel_group(GTK_MENU(menu), accel);
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
      gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
      it = menus.emplace(std::string(entry.menu), menu).first;
    }
    // An empty id makes a separator, which gets no id, handler or accelerator.
    GtkWidget* item = entry.id.empty() ? gtk_separator_menu_item_new()
                                       : gtk_menu_item_new_with_mnemonic(mnemonic_label(entry.label).c_str());
    if (!entry.id.empty()) {
      // The copy is bounded by size, so the id needs no terminating null; it is freed with the
      // item.
      g_object_set_data_full(G_OBJECT(item), kIdKey, g_strndup(entry.id.data(), entry.id.size()), g_free);
      g_signal_connect(item, "activate", G_CALLBACK(on_activate), const_cast<MenuHandler*>(handler));
      std::string accelerator = gtk_accelerator(desktop_accelerator(entry));
      guint key = 0;
      GdkModifierType mods{};
      if (!accelerator.empty()) gtk_accelerator_parse(accelerator.c_str(), &key, &mods);
      // The key stays 0 when there is no accelerator or it can't be parsed, and the item then
      // works without a shortcut.
      if (key != 0) gtk_widget_add_accelerator(item, "activate", accel, key, mods, GTK_ACCEL_VISIBLE);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(it->second), item);
  }
  return bar;
}

bool activate_menu_item(GtkWidget* window, std::string_view id) {
  GtkWidget* item = find_item(window, id);
  if (!item) return false;
  // Emits "activate", so on_activate runs as for a click.
  gtk_menu_item_activate(GTK_MENU_ITEM(item));
  return true;
}

}  // namespace orvel
