#include "platform/gtk_app.h"

#include <glib-unix.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <future>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "main/app_identity.h"
#include "main/app_menu.h"
#include "main/app_shell.h"
#include "main/asset_table.h"
#include "main/pending_open.h"
#include "native/bridge.h"
#include "native/eval_in_window.h"
#include "native/file_commands.h"
#include "platform/desktop_dictation.h"
#include "platform/desktop_update.h"
#include "native/socket_commands.h"
#include "platform/gtk_desktop.h"
#include "platform/gtk_dialogs.h"
#include "platform/gtk_file_drop.h"
#include "platform/gtk_menu.h"
#include "platform/gtk_window_shell.h"
#include "platform/painting.h"
#include "platform/local_instance.h"
#include "platform/main_thread.h"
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
  LocalInstanceServer* local = nullptr;  // the runtime folder's hand-over socket
  AppContext identity;
  GObjectPtr<WebKitWebContext> context;
  std::unique_ptr<GtkWindowShell> shell;
  std::unique_ptr<GtkMenuActions> menu_actions;
  std::function<void()> at_exit;  // what the bridge's commands leave when the program ends
};

// Sockets of the viewer pages: each connection goes to the page's own process,
// which reads and writes it there; where it cannot, its events reach the page
// through the script queue, paced by the page's evaluations.
SocketHub* add_window_socket_commands(BridgeDispatcher& dispatcher, GtkWindowShell& shell) {
  auto sink = [&shell](const std::string& label, std::string script, std::function<void()> done) {
    eval_in_window_then(shell, label, std::move(script), std::move(done));
  };
  auto hand_over = [&shell](const std::string& label, std::uint32_t id, std::uint32_t listener, int fd) {
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> held = answer->get_future();
    post_to_main([&shell, label, id, listener, fd, answer] {
      shell.hand_socket_to_page(label, id, listener, fd, [answer](bool taken) { answer->set_value(taken); });
    });
    // The web view answers every message, also when the page goes away.
    return held.get();
  };
  auto* hub = new SocketHub(sink, hand_over);
  add_socket_commands(dispatcher, *hub);
  return hub;
}

// The bridge outlives the loop (request threads may still be answering), so
// its desktop is never destroyed either. Returns what to do as the program
// ends: unfinished part-saves and an update download leave no files behind.
std::function<void()> install_bridge_commands(GtkWindowShell& shell, const SemVer& version) {
  auto* desktop = new GtkFileCommandHost(shell);
  auto dispatcher = std::make_unique<BridgeDispatcher>();
  PendingPartSaves part_saves = add_file_commands(*dispatcher, *desktop);
  add_dictate_command(*dispatcher, make_desktop_dictation());
  SocketHub* hub = add_window_socket_commands(*dispatcher, shell);
  // A page that goes takes its sockets and its unfinished part-saves with it.
  shell.set_page_gone_handler([hub, gone = part_saves.page_gone](const std::string& label) {
    hub->page_gone(label);
    gone(label);
  });
  std::shared_ptr<Updater> updater = make_desktop_updater(shell, version);
  add_update_command(*dispatcher, updater);
  install_bridge(std::move(dispatcher));
  return [abort_saves = part_saves.abort_all, updater] {
    abort_saves();
    updater->stop();
  };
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

// A later launch connected to the hand-over socket (no session bus).
gboolean on_local_hand_over(gint, GIOCondition, gpointer data) noexcept {
  auto* host = static_cast<Host*>(data);
  constexpr int kReadTimeoutMs = 2000;
  if (auto hand_over = host->local->accept_hand_over(kReadTimeoutMs); hand_over && host->shell) {
    on_second_instance(*host->shell, hand_over->args, hand_over->cwd);
    test_hooks::paths_queued(PENDING_OPEN.snapshot());
  }
  return G_SOURCE_CONTINUE;
}

GObjectPtr<GDBusConnection> session_bus() {
  GError* raw = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  GErrorPtr error(raw);
  return bus;
}

// Whether a running instance answers on the session bus under the identifier.
bool bus_name_owned(GDBusConnection* bus) {
  const std::string name(kAppIdentifier);
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name.c_str()),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &raw);
  GErrorPtr error(raw);
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

bool display_named() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

// The user's runtime folder. A shell without XDG_RUNTIME_DIR (some remote
// logins) still finds the desktop's running instance in the login manager's
// folder for this user, where GLib would fall back to the cache folder.
std::string runtime_folder() {
  if (const char* set = std::getenv("XDG_RUNTIME_DIR"); set && *set) return set;
  std::string login = "/run/user/" + std::to_string(::getuid());
  struct stat st {};
  if (::stat(login.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) return login;
  return g_get_user_runtime_dir();
}

enum class Launch { kRunningInstance, kSecondThroughBus, kHandedOver };

// Decides, before GTK needs a display, whether this launch is the running
// instance. A later launch hands over through the runtime folder's socket and
// ends; only one that can show windows, and finds the running instance on
// the session bus, leaves the hand-over to the bus (which carries the
// launcher's startup notification, so the window may come forward).
Launch claim_instance(int argc, char** argv, GDBusConnection* bus, std::unique_ptr<LocalInstanceServer>& server) {
  GCharPtr cwd(g_get_current_dir());
  HandOver mine{cwd.get(), std::vector<std::string>(argv, argv + argc)};
  std::string folder = runtime_folder() + "/" + std::string(kAppIdentifier);
  bool through_bus = bus && display_named() && bus_name_owned(bus);
  LocalInstanceClaim claim = claim_local_instance(folder, mine, !through_bus);
  if (claim.handed_over) return Launch::kHandedOver;
  if (claim.held_elsewhere) return Launch::kSecondThroughBus;
  if (!claim.error.empty()) std::fprintf(stderr, "single instance unavailable: %s\n", claim.error.c_str());
  server = std::move(claim.server);
  return Launch::kRunningInstance;
}

// The web context, the window shell and the main window's page, which every
// first launch opens: its web process (the slowest part of a start) begins
// here, and the program's registration and the window's building overlap it.
void start_main_page(Host& host, GtkApplication* app) {
  host.identity = build_context_on_big_stack();
  host.context = make_web_context(host.identity.identifier);
  MenuHandler on_menu = [&host](std::string_view id) {
    if (host.shell && host.menu_actions) handle_menu_event(*host.shell, *host.menu_actions, id);
  };
  host.shell = std::make_unique<GtkWindowShell>(app, host.context.get(), host.identity.product_name, std::move(on_menu));
  host.shell->start_page(main_window_spec());
  test_hooks::start_mark("main page started");
  // The menu bar sits above a dark page: a light bar would glare beside it. The
  // dark theme loads once the web process has been started; no window is built yet.
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  test_hooks::start_mark("dark theme chosen");
}

void on_startup(GApplication* app, gpointer data) noexcept {
  test_hooks::start_mark("application registered");
  auto* host = static_cast<Host*>(data);
  if (!host->shell) start_main_page(*host, GTK_APPLICATION(app));
  host->menu_actions = std::make_unique<GtkMenuActions>(app, *host->shell);
  host->at_exit = install_bridge_commands(*host->shell, host->identity.version);
  test_hooks::app_started([host](const std::string& id) {
    if (!host->shell) return;
    if (id.starts_with(test_hooks::kDropPrefix)) {
      auto drop = nlohmann::json::parse(id.substr(test_hooks::kDropPrefix.size()), nullptr, false);
      if (drop.is_object() && drop.value("label", "").size())
        open_dropped_uri_list(*host->shell, drop.value("label", ""), drop.value("uris", ""));
      return;
    }
    auto label = focused_window(*host->shell);
    GtkWindow* window = label ? host->shell->window(*label) : nullptr;
    if (!window) return;
    // The window's close button, as a test presses it.
    if (id == test_hooks::kCloseWindow) gtk_window_close(window);
    else activate_menu_item(GTK_WIDGET(window), id);
  });
  set_default_icon();
  if (host->local) g_unix_fd_add(host->local->listener(), G_IO_IN, on_local_hand_over, host);
  g_unix_signal_add(SIGTERM, on_terminate, host);
  g_unix_signal_add(SIGINT, on_terminate, host);
  test_hooks::start_mark("application started");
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
    test_hooks::start_mark("command line");
    setup_app(*host->shell, args);
    test_hooks::start_mark("main window opened");
  }
  test_hooks::paths_queued(PENDING_OPEN.snapshot());
  return 0;
}

}  // namespace

int app_main(int argc, char** argv) {
  // The window class (X11) and application id (Wayland) are the application
  // id, which the launcher names as its StartupWMClass: docks then group the
  // windows under the launcher instead of under the executable's name.
  test_hooks::start_mark("main");
  const std::string app_id(kAppIdentifier);
  g_set_prgname(app_id.c_str());
  // A later launch hands over and ends before anything opens a display.
  GObjectPtr<GDBusConnection> bus = session_bus();
  std::unique_ptr<LocalInstanceServer> local;
  Launch launch = claim_instance(argc, argv, bus.get(), local);
  if (launch == Launch::kHandedOver) return 0;
  choose_painting();
  if (!open_display(&argc, &argv)) {
    std::fprintf(stderr, "could not start %s: cannot open the display\n", std::string(kProductName).c_str());
    return 1;
  }
  gdk_set_program_class(app_id.c_str());  // after init, which sets its own from the program name
  test_hooks::start_mark("display open");
  Host host;
  host.local = local.get();
  auto flags = G_APPLICATION_HANDLES_COMMAND_LINE;
  // Without a bus the runtime folder's lock alone keeps the instance single.
  if (!bus) flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
  GObjectPtr<GtkApplication> app(gtk_application_new(app_id.c_str(), flags));
  // A launch that found no running instance opens the main window: its page starts
  // before the bus registration. Should the registration still find one, the page
  // goes with the shell below, unshown.
  if (launch == Launch::kRunningInstance) start_main_page(host, app.get());
  g_signal_connect(app.get(), "startup", G_CALLBACK(on_startup), &host);
  g_signal_connect(app.get(), "command-line", G_CALLBACK(on_command_line), &host);
  int status = g_application_run(G_APPLICATION(app.get()), argc, argv);
  if (host.at_exit) host.at_exit();
  host.menu_actions.reset();
  host.shell.reset();
  return status;
}

}  // namespace orvel
