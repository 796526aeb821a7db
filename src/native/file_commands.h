#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/file_dialogs.h"
#include "native/bridge.h"
#include "native/print_paper.h"

namespace orvel {

// What the save dialog is asked to show.
struct SaveDialogSpec {
  std::string parent_label;            // window the dialog is modal to, when it still exists
  std::string file_name;               // suggested name
  std::string start_folder;            // "" for the dialog's own default
  std::vector<FileFilter> filters;
};

// The desktop as the file commands see it; the program's is GTK's, tests use
// fakes. Callable from any thread: the implementation marshals window work
// to the main thread.
class FileCommandHost {
 public:
  virtual ~FileCommandHost() = default;
  virtual void set_window_title(const std::string& label, const std::string& title) = 0;
  // Hands the queued case files to "main" once its page can take them.
  virtual void schedule_flush_on_ready() = 0;
  // Shows the save dialog and blocks until it closes; none on cancel or failure.
  virtual std::optional<std::string> choose_save_path(const SaveDialogSpec& spec) = 0;
  virtual std::string documents_folder() = 0;
  // Hands `url` to the desktop's default handler; the handler's error text on failure.
  virtual std::optional<std::string> open_with_default_handler(const std::string& url) = 0;
  // Shows the file selected in the file manager; failures are ignored.
  virtual void show_in_file_manager(const std::string& path) = 0;
  // Starts the Open Folder dialog for the window `label`; returns at once.
  virtual void start_folder_dialog(const std::string& label) = 0;
  // The paper the window's next print dialog starts with.
  virtual void set_print_paper(const std::string& /*label*/, PaperInches /*paper*/) {}
};

// Registers "title", "ready", "print", "save", "share", "open" and
// "openFolder" (the page's "Choose folder": the web view's own chooser cannot
// pick a folder, so the host's Open Folder dialog does, for that window).
// "print" answers false (pages print through the web view), except with act
// "paper", which names the paper of the window's next print ("8.27x11.69"
// inches as `name`) and answers true.
// "saveParts" writes one large file in pieces: act "open" (`name`) shows the save
// dialog and answers a number `id` ("" when cancelled); "write" (`id`, `data` in
// Base64) appends; "close" (`id`) puts the file in place and answers its path;
// "abort" (`id`) removes it. Only the window that opened a save may continue it.
//
// A save in parts that its page leaves open would leave a hidden partial file
// beside the target; the returned hooks abort such saves (their temporary
// files removed): `page_gone` those of a window whose page went (closed,
// reloaded, navigated away), `abort_all` every one as the program ends.
struct PendingPartSaves {
  std::function<void(const std::string& label)> page_gone;
  std::function<void()> abort_all;
};
PendingPartSaves add_file_commands(BridgeDispatcher& dispatcher, FileCommandHost& host);

// The suggested name made safe for a file name: \ / : * ? " < > | become "-",
// surrounding white space goes, an empty result is "file".
std::string clean_name(std::string_view name);

// "<EXT> file" then "All files" for a name with an extension; none otherwise.
std::vector<FileFilter> save_filters(std::string_view cleaned_name);

// Whether "open" hands the address to the default handler (web and mail links only).
bool is_openable_url(std::string_view url);

// Standard Base64 with "=" padding; none for anything else.
std::optional<std::string> decode_base64(std::string_view text);

// Writes `bytes` to `path` through a temporary file beside it, so that a
// failed write leaves an existing file as it was. The system's error text on failure.
std::optional<std::string> write_file_replacing(const std::string& path, std::string_view bytes);

}  // namespace orvel
