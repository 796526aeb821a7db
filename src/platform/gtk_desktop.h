#pragma once
#include "native/file_commands.h"
#include "platform/gtk_dialogs.h"
#include "platform/gtk_window_shell.h"

namespace orvel {

// The file commands' desktop on GTK: window work is posted to the main
// thread; the calling request thread waits where a command needs an answer.
class GtkFileCommandHost final : public FileCommandHost {
 public:
  explicit GtkFileCommandHost(GtkWindowShell& shell) : shell_(shell), dialogs_(shell) {}
  void set_window_title(const std::string& label, const std::string& title) override;
  void schedule_flush_on_ready() override;
  std::optional<std::string> choose_save_path(const SaveDialogSpec& spec) override;
  std::string documents_folder() override;
  std::optional<std::string> open_with_default_handler(const std::string& url) override;
  void show_in_file_manager(const std::string& path) override;
  void start_folder_dialog(const std::string& label) override;
  void set_print_paper(const std::string& label, PaperInches paper) override { shell_.set_print_paper(label, paper); }

 private:
  GtkWindowShell& shell_;
  GtkOpenDialogs dialogs_;
};

// Hands `url` to the desktop's default handler (never a shell); the error
// text when none could be started.
std::optional<std::string> launch_default_handler(const std::string& url);

}  // namespace orvel
