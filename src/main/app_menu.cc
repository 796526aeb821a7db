/*
 * Holds the application menu as a table and carries out the chosen entry by its id. Window
 * commands go through the shell, while dialogs and quitting go through the actions object. The
 * remaining functions turn the table's labels and shortcuts into the forms GTK expects.
 */
#include "main/app_menu.h"

#include <array>
#include <cctype>

#include "main/app_identity.h"

namespace orvel {
namespace {

// Each id must match a branch of handle_menu_event; the rows with an empty id match none. A
// doubled "&&" stands for a literal ampersand, and a single one marks the mnemonic letter.
constexpr std::array<MenuEntry, 14> kMenu = {{
    {"&File", "Open Case…", "open", "CmdOrCtrl+O"},
    {"&File", "Open Folder…", "openDir", "CmdOrCtrl+Shift+O"},
    {"&File", "", "", ""},
    {"&File", "New Viewer Window", "newWin", "CmdOrCtrl+N"},
    {"&File", "Reports, Templates && Settings", "reports", "CmdOrCtrl+Shift+R"},
    {"&File", "", "", ""},
    {"&File", "Print…", "print", ""},
    {"&File", "", "", ""},
    {"&File", "Exit", "quit", ""},
    {"&View", "Full Screen", "full", "F11"},
    {"&View", "Viewer Shortcuts", "keys", ""},
    {"&Help", "Check for Updates…", "update", ""},
    {"&Help", "", "", ""},
    {"&Help", "About Orvel DICOM Viewer", "about", ""},
}};

// Does nothing when no window has the focus.
void in_focused_window(WindowShell& shell, std::string_view script) {
  if (auto label = focused_window(shell)) shell.evaluate_script(*label, std::string(script));
}

}  // namespace

std::span<const MenuEntry> app_menu_entries() { return kMenu; }

// An unknown id falls through every branch and is ignored.
void handle_menu_event(WindowShell& shell, MenuActions& actions, std::string_view id) {
  if (id == "open" || id == "openDir") {
    actions.start_open_dialog(id == "openDir");
  } else if (id == "newWin") {
    open_window(shell, viewer_window_spec());
  } else if (id == "reports") {
    open_window(shell, reports_window_spec("/reports/"));
  } else if (id == "print") {
    in_focused_window(shell, kPrintScript);
  } else if (id == "quit") {
    actions.quit();
  } else if (id == "full") {
    if (auto label = focused_window(shell)) shell.toggle_fullscreen(*label);
  } else if (id == "keys") {
    in_focused_window(shell, kShortcutsScript);
  } else if (id == "update") {
    // The update script runs in the "main" window whichever window has the focus, and nothing
    // happens if that window does not exist.
    if (!shell.has_window("main")) return;
    shell.show_and_focus("main");
    shell.evaluate_script("main", std::string(kUpdateScript));
  } else if (id == "about") {
    actions.show_about_box("About " + std::string(kProductName), about_text(generate_app_context().version_text));
  }
}

std::string about_text(std::string_view version_text) {
  return std::string(kProductName) + " " + std::string(version_text) +
         "\n\nScans are read on this computer; nothing is uploaded. Reports are kept in the app.\n"
         "Not a medical device: confirm findings on a diagnostic workstation.";
}

std::string_view desktop_accelerator(const MenuEntry& entry) {
  // The table leaves Exit without a shortcut; this supplies one, which gtk_accelerator turns into
  // "<Primary>q".
  if (entry.accelerator.empty() && entry.id == "quit") return "CmdOrCtrl+Q";
  return entry.accelerator;
}

// "&File" becomes "_File", and "Templates && Settings" becomes "Templates & Settings". Existing
// underscores are doubled so that GTK does not take them for mnemonics.
std::string mnemonic_label(std::string_view label) {
  std::string out;
  for (std::size_t i = 0; i < label.size(); ++i) {
    char c = label[i];
    if (c == '&') {
      if (i + 1 < label.size() && label[i + 1] == '&') {
        out.push_back('&');
        ++i;
      } else {
        out.push_back('_');
      }
    } else if (c == '_') {
      out += "__";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Each piece before a plus sign is a modifier and the rest is the key: "CmdOrCtrl+Shift+O" gives
// "<Primary><Shift>o". Unrecognised modifiers are dropped, and an empty accelerator stays empty.
std::string gtk_accelerator(std::string_view accelerator) {
  std::string out;
  while (true) {
    auto plus = accelerator.find('+');
    if (plus == std::string_view::npos) break;
    std::string_view modifier = accelerator.substr(0, plus);
    if (modifier == "CmdOrCtrl" || modifier == "Ctrl") out += "<Primary>";
    else if (modifier == "Shift") out += "<Shift>";
    else if (modifier == "Alt") out += "<Alt>";
    accelerator.remove_prefix(plus + 1);
  }
  std::string key(accelerator);
  // Only single characters are lowered, so a named key such as "F11" keeps its spelling.
  if (key.size() == 1) key[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
  return out + key;
}

}  // namespace orvel
