/*
 * Carries file commands from request threads to GTK on the main thread. Title changes, folder
 * dialogs and flushes are posted without waiting; the save dialog and link opening go through
 * on_main_and_wait, which blocks the caller until the answer arrives. Showing a file gets a thread
 * of its own, since the D-Bus call may block, and falls back to opening the parent folder when
 * that call fails.
 */
#include "platform/gtk_desktop.h"

#include <gio/gio.h>

#include <future>
#include <memory>
#include <thread>

#include "main/case_intake.h"
#include "platform/gobject_ptr.h"
#include "platform/gtk_dialogs.h"
#include "platform/main_thread.h"

namespace orvel {
namespace {

constexpr int kFileManagerTimeoutMs = 10000;

// Runs `work` on the main thread and waits for its result.
template <class T>
T on_main_and_wait(std::function<void(std::function<void(T)>)> work) {
  // Must not be called on the main thread: the wait would stop the loop that has to run the work.
  // The work must call its callback exactly once, as without a call the wait does not end and a
  // second set_value throws. The promise is shared because std::function needs a copyable
  // callable.
  auto promise = std::make_shared<std::promise<T>>();
  auto future = promise->get_future();
  post_to_main([work = std::move(work), promise] { work([promise](T value) { promise->set_value(std::move(value)); }); });
  return future.get();
}

// The freedesktop file-manager interface selects the item in its folder.
bool ask_file_manager(const std::string& path) {
  GError* raw = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  GErrorPtr error(raw);
  if (!bus) return false;
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (!uri) return false;
  GVariantBuilder items;
  g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&items, "s", uri.get());
  raw = nullptr;
  // g_variant_new uses up the builder and the call takes over the floating tuple, so neither is
  // freed here.
  GVariant* reply = g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(ass)", &items, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, kFileManagerTimeoutMs, nullptr,
      &raw);
  error.reset(raw);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

}  // namespace

std::optional<std::string> launch_default_handler(const std::string& url) {
  GError* raw = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &raw)) return std::nullopt;
  GErrorPtr error(raw);
  return std::string(error ? error->message : "The link could not be opened.");
}

void GtkFileCommandHost::set_window_title(const std::string& label, const std::string& title) {
  // Label and title are copied, since the caller's strings may be gone when this runs; the host
  // itself must still exist then.
  post_to_main([this, label, title] { shell_.set_title(label, title); });
}

void GtkFileCommandHost::start_folder_dialog(const std::string& label) {
  post_to_main([this, label] { start_open_dialog(shell_, dialogs_, true, label); });
}

void GtkFileCommandHost::schedule_flush_on_ready() {
  post_to_main([this] { flush_on_ready(shell_); });
}

std::optional<std::string> GtkFileCommandHost::choose_save_path(const SaveDialogSpec& spec) {
  return on_main_and_wait<std::optional<std::string>>(
      [this, spec](std::function<void(std::optional<std::string>)> done) { show_save_dialog(shell_, spec, done); });
}

std::string GtkFileCommandHost::documents_folder() {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  // GLib returns null when no documents folder is set, hence the null test before the file test.
  return folder && g_file_test(folder, G_FILE_TEST_IS_DIR) ? folder : "";
}

std::optional<std::string> GtkFileCommandHost::open_with_default_handler(const std::string& url) {
  return on_main_and_wait<std::optional<std::string>>(
      [url](std::function<void(std::optional<std::string>)> done) { done(launch_default_handler(url)); });
}

void GtkFileCommandHost::show_in_file_manager(const std::string& path) {
  // Not waited for: the reply to the page does not depend on it.
  std::thread([path] {
    if (ask_file_manager(path)) return;
    // For /tmp/a.pdf this is /tmp, so the folder opens without the file selected.
    GCharPtr folder(g_path_get_dirname(path.c_str()));
    GCharPtr uri(g_filename_to_uri(folder.get(), nullptr, nullptr));
    if (uri) launch_default_handler(uri.get());
  }).detach();
}

}  // namespace orvel
