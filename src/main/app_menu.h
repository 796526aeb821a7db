#pragma once
#include <span>
#include <string>
#include <string_view>

#include "main/windows.h"

namespace orvel {

// One row of the application menu; an empty id is a divider line. Labels
// mark the access key with "&" ("&&" shows "&"); accelerators are written
// as "CmdOrCtrl+Shift+O".
struct MenuEntry {
  std::string_view menu;
  std::string_view label;
  std::string_view id;
  std::string_view accelerator;
};

// The menu bar every window carries, in order.
std::span<const MenuEntry> app_menu_entries();

// What menu commands need beyond the windows. Main thread.
class MenuActions {
 public:
  virtual ~MenuActions() = default;
  virtual void start_open_dialog(bool folder_mode) = 0;
  // Ends the program with exit status 0, closing every window.
  virtual void quit() = 0;
  // An information box owned by no window; several may be open at once.
  virtual void show_about_box(const std::string& title, const std::string& text) = 0;
};

// Carries out the menu item `id`; unknown ids do nothing. Main thread.
void handle_menu_event(WindowShell& shell, MenuActions& actions, std::string_view id);

// "Orvel DICOM Viewer <version>", a blank line and the two notes.
std::string about_text(std::string_view version_text);

// "&File" -> "_File", "A && B" -> "A & B", "_" -> "__" (GTK mnemonic labels).
std::string mnemonic_label(std::string_view label);

// The accelerator the item answers on this desktop: the table's own, and for
// Exit, which the table leaves without one, the desktop's Ctrl+Q.
std::string_view desktop_accelerator(const MenuEntry& entry);

// "CmdOrCtrl+Shift+O" -> "<Primary><Shift>o", "F11" -> "F11"; "" stays "".
std::string gtk_accelerator(std::string_view accelerator);

inline constexpr std::string_view kPrintScript = "window.OrvelMacCmd ? OrvelMacCmd('print') : print()";
inline constexpr std::string_view kShortcutsScript =
    "document.getElementById('help') && (document.getElementById('help').hidden = false)";
inline constexpr std::string_view kUpdateScript = "window.OrvelUpdate && OrvelUpdate.check(true)";

}  // namespace orvel
