#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <string_view>

namespace orvel {

using MenuHandler = std::function<void(std::string_view id)>;

// The application menu bar for one window, its accelerators added to `accel`.
// Choosing an item calls `handler` (which must outlive the window) with its id.
GtkWidget* build_menu_bar(GtkAccelGroup* accel, const MenuHandler* handler);

// Activates the item `id` of the menu bar inside `window`, as a click would;
// false when there is none.
bool activate_menu_item(GtkWidget* window, std::string_view id);

}  // namespace orvel
