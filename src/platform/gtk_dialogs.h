#pragma once
#include <functional>
#include <optional>
#include <string>

#include "main/file_dialogs.h"
#include "native/file_commands.h"
#include "platform/gtk_window_shell.h"

namespace orvel {

// Open Case and Open Folder through GTK's native file chooser (the desktop
// portal's dialog where there is one).
class GtkOpenDialogs final : public OpenDialogs {
 public:
  explicit GtkOpenDialogs(GtkWindowShell& shell) : shell_(shell) {}
  void choose(const OpenDialogSpec& spec, std::function<void(std::vector<std::string>)> done) override;

 private:
  GtkWindowShell& shell_;
};

// File > Open Case / Open Folder: shows the dialog and hands what was chosen
// over to "main", or to `for_label` when a page asked for it (the dialog then
// belongs to that window); a chosen folder is scanned on a thread of its own.
// Main thread.
void start_open_dialog(WindowShell& shell, OpenDialogs& dialogs, bool folder_mode,
                       std::optional<std::string> for_label = std::nullopt);

// Shows the save dialog on the main thread and calls `done` there with the
// chosen path, or none on cancel.
void show_save_dialog(GtkWindowShell& shell, const SaveDialogSpec& spec,
                      std::function<void(std::optional<std::string>)> done);

}  // namespace orvel
