#include "platform/gtk_app.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "main/app_identity.h"
#include "main/app_menu.h"
#include "main/app_shell.h"
#include "main/asset_table.h"
#include "main/pending_open.h"
#include "native/bridge.h"
#include "native/file_commands.h"
#include "platform/gtk_desktop.h"
#include "platform/gtk_dialogs.h"
#include "platform/gtk_menu.h"
#include "platform/gtk_window_shell.h"
#include "platform/test_hooks.h"
#include "platform/web_context.h"

namespace orvel {
namespace {

// What the menu commands do beyond the windows.
class GtkMenuActions final : public MenuActions {
 public:
  GtkMenuActions(GApplication* app, GtkWindowShell& shell) : app_(app), shell_(shell), dialogs_(shell) {}
  void start_open_dialog(bool folder_mode) override { orvel::start_open_dialog(shell_, dialogs_, folder_mode); }
  void quit() override {
    // Unsaved reports are saved first; the web views write their storage
    // out as they close.
    shell_.close_all([app = app_] { g_application_quit(app); });
  }
  void show_about_box(const std::string& title, const std::string& text) override {
    // Owned by no window and not modal: the windows stay usable.
    GtkWidget* box = gtk_message_dialog_new(nullptr, GtkDialogFlags{}, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s",
                                            text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), title.c_str());
    g_signal_connect(box, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(box);
  }

 private:
  GApplication* app_;
  GtkWindowShell& shell_;
  GtkOpenDialogs dialogs_;
};

// Lives from the first instance's start-up until the loop ends.
struct Host {
  AppContext identity;
  GObjectPtr<WebKitWebContext> context;
  std::unique_ptr<GtkWindowShell> shell;
  std::unique_ptr<GtkMenuActions> menu_actions;
};

// The bridge outlives the loop (request threads may still be answering), so
// its desktop is never destroyed either.
void install_bridge_commands(GtkWindowShell& shell) {
  auto* desktop = new GtkFileCommandHost(shell);
  auto dispatcher = std::make_unique<BridgeDispatcher>();
  add_file_commands(*dispatcher, *desktop);
  install_bridge(std::move(dispatcher));
}

void set_default_icon() {
  const std::string& png = app_icon_png();
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return;
  bool ok = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr);
  ok = gdk_pixbuf_loader_close(loader.get(), nullptr) && ok;
  if (ok) gtk_window_set_default_icon(gdk_pixbuf_loader_get_pixbuf(loader.get()));
}

// A termination request (logout, kill) closes the windows the way the user
// would, so that the web view writes its storage out before the end.
gboolean on_terminate(gpointer data) noexcept {
  auto* host = static_cast<Host*>(data);
  if (host->shell) host->shell->close_all();
  return G_SOURCE_CONTINUE;
}

void on_startup(GApplication* app, gpointer data) noexcept {
  auto* host = static_cast<Host*>(data);
  host->identity = build_context_on_big_stack();
  host->context = make_web_context(host->identity.identifier);
  MenuHandler on_menu = [host](std::string_view id) {
    if (host->shell && host->menu_actions) handle_menu_event(*host->shell, *host->menu_actions, id);
  };
  host->shell = std::make_unique<GtkWindowShell>(GTK_APPLICATION(app), host->context.get(),
                                                 host->identity.product_name, std::move(on_menu));
  host->menu_actions = std::make_unique<GtkMenuActions>(app, *host->shell);
  install_bridge_commands(*host->shell);
  test_hooks::app_started([host](const std::string& id) {
    if (!host->shell) return;
    auto label = focused_window(*host->shell);
    GtkWindow* window = label ? host->shell->window(*label) : nullptr;
    if (!window) return;
    // The window's close button, as a test presses it.
    if (id == test_hooks::kCloseWindow) gtk_window_close(window);
    else activate_menu_item(GTK_WIDGET(window), id);
  });
  set_default_icon();
  g_unix_signal_add(SIGTERM, on_terminate, host);
  g_unix_signal_add(SIGINT, on_terminate, host);
}

int on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer data) noexcept {
  auto* host = static_cast<Host*>(data);
  int argc = 0;
  GStrvPtr argv(g_application_command_line_get_arguments(command_line, &argc));
  std::vector<std::string> args(argv.get(), argv.get() + argc);
  if (g_application_command_line_get_is_remote(command_line)) {
    const char* cwd = g_application_command_line_get_cwd(command_line);
    on_second_instance(*host->shell, args, cwd ? cwd : "");
  } else {
    setup_app(*host->shell, args);
  }
  test_hooks::paths_queued(PENDING_OPEN.snapshot());
  return 0;
}

}  // namespace

int app_main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "could not start %s: cannot open the display\n", std::string(kProductName).c_str());
    return 1;
  }
  Host host;
  GObjectPtr<GtkApplication> app(
      gtk_application_new(std::string(kAppIdentifier).c_str(), G_APPLICATION_HANDLES_COMMAND_LINE));
  g_signal_connect(app.get(), "startup", G_CALLBACK(on_startup), &host);
  g_signal_connect(app.get(), "command-line", G_CALLBACK(on_command_line), &host);
  int status = g_application_run(G_APPLICATION(app.get()), argc, argv);
  host.menu_actions.reset();
  host.shell.reset();
  return status;
}

}  // namespace orvel
