/*
 * Shows native open and save choosers without blocking: the call returns at once and the answer
 * reaches a callback on the main thread. The callback travels in a heap job passed as signal data,
 * which the response handler takes back and frees together with the dialog. An answer from the
 * test hooks skips the dialog but is still posted, so the callback does not run inside the call.
 * Open choices are turned into paths on a worker thread, then posted back to be handed to the
 * windows.
 */
#include "platform/gtk_dialogs.h"

#include <thread>

#include "main/case_intake.h"
#include "platform/gobject_ptr.h"
#include "platform/main_thread.h"
#include "platform/test_hooks.h"

namespace orvel {
namespace {

struct OpenJob {
  std::function<void(std::vector<std::string>)> done;
};
struct SaveJob {
  std::function<void(std::optional<std::string>)> done;
};

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.label.c_str());
    for (const std::string& pattern : f.patterns) gtk_file_filter_add_pattern(filter, pattern.c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // sinks the floating reference
  }
}

std::vector<std::string> chosen_files(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  // The list and its names belong to the caller: each name is copied, then freed, and the list
  // nodes go last.
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  for (GSList* l = names; l; l = l->next) {
    paths.emplace_back(static_cast<char*>(l->data));
    g_free(l->data);
  }
  g_slist_free(names);
  return paths;
}

void on_open_response(GtkNativeDialog* dialog, gint response, gpointer data) noexcept {
  // Takes the job back from the signal data, so it is freed on cancel too.
  std::unique_ptr<OpenJob> job(static_cast<OpenJob*>(data));
  std::vector<std::string> paths;
  // Any other response, such as cancel or closing the dialog, leaves the list empty.
  if (response == GTK_RESPONSE_ACCEPT) paths = chosen_files(GTK_FILE_CHOOSER(dialog));
  // Drops the reference held since the dialog was created; the names have to be read before this.
  g_object_unref(dialog);
  job->done(std::move(paths));
}

void on_save_response(GtkNativeDialog* dialog, gint response, gpointer data) noexcept {
  std::unique_ptr<SaveJob> job(static_cast<SaveJob*>(data));
  // Stays unset on cancel, or when the chooser gives no local file name.
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    GCharPtr name(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
    if (name) path = name.get();
  }
  g_object_unref(dialog);
  job->done(std::move(path));
}

}  // namespace

void GtkOpenDialogs::choose(const OpenDialogSpec& spec, std::function<void(std::vector<std::string>)> done) {
  if (auto answer = test_hooks::open_dialog_answer(spec.folder_mode)) {
    post_to_main([done = std::move(done), answer = std::move(*answer)]() mutable { done(std::move(answer)); });
    return;
  }
  GtkWindow* owner = spec.owner_label ? shell_.window(*spec.owner_label) : nullptr;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      spec.title.c_str(), owner,
      spec.folder_mode ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  // Keeps the choice to local files, so that the chooser can name them as file system paths.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, spec.multiple);
  add_filters(chooser, spec.filters);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), owner != nullptr);
  g_signal_connect(dialog, "response", G_CALLBACK(on_open_response), new OpenJob{std::move(done)});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void start_open_dialog(WindowShell& shell, OpenDialogs& dialogs, bool folder_mode,
                       std::optional<std::string> for_label) {
  OpenDialogSpec spec = open_dialog_spec(folder_mode, shell.has_window("main"));
  // A window that is gone cannot own the dialog, yet the choice is still addressed to for_label
  // below.
  if (for_label && shell.has_window(*for_label)) spec.owner_label = for_label;
  dialogs.choose(spec, [&shell, folder_mode, for_label](std::vector<std::string> chosen) {
    if (chosen.empty()) return;  // cancelled: nothing is brought forward
    // The path work leaves the main thread so that the windows keep responding. The shell is held
    // by reference and must outlive both this thread and the work it posts.
    std::thread([&shell, folder_mode, for_label, chosen = std::move(chosen)] {
      auto paths = paths_from_dialog_choice(folder_mode, chosen);
      post_to_main([&shell, for_label, paths = std::move(paths)] {
        if (for_label) hand_over_paths_to(shell, *for_label, paths);
        else hand_over_paths(shell, paths);
      });
    }).detach();
  });
}

void show_save_dialog(GtkWindowShell& shell, const SaveDialogSpec& spec,
                      std::function<void(std::optional<std::string>)> done) {
  if (auto answer = test_hooks::save_dialog_answer(spec.file_name)) {
    std::optional<std::string> path;
    // An empty answer from the hook stands for cancel: path stays unset, as it does in
    // on_save_response.
    if (!answer->empty()) path = std::move(*answer);
    post_to_main([done = std::move(done), path = std::move(path)]() mutable { done(std::move(path)); });
    return;
  }
  GtkWindow* parent = shell.window(spec.parent_label);
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new("Save As", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (!spec.start_folder.empty()) gtk_file_chooser_set_current_folder(chooser, spec.start_folder.c_str());
  // Only suggests a name, which the user may edit; the file need not exist, unlike with
  // set_filename.
  gtk_file_chooser_set_current_name(chooser, spec.file_name.c_str());
  add_filters(chooser, spec.filters);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), parent != nullptr);
  g_signal_connect(dialog, "response", G_CALLBACK(on_save_response), new SaveJob{std::move(done)});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace orvel
