#include "platform/gtk_window_shell.h"

#include <gio/gunixfdlist.h>

#include <memory>
#include <vector>

#include "main/file_drop.h"
#include "main/links.h"
#include "main/page_save.h"
#include "platform/gtk_file_drop.h"
#include "platform/gtk_page_save.h"
#include "platform/gtk_print.h"
#include "platform/gtk_script_dialogs.h"
#include "platform/main_thread.h"
#include "platform/scheme_handler.h"
#include "platform/test_hooks.h"
#include "platform/web_context.h"
#include "platform/web_process_watch.h"
#include "webext/file_tokens_message.h"
#include "webext/socket_message.h"

namespace orvel {
namespace {

std::string request_uri(WebKitNavigationAction* action) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  return uri ? uri : "";
}

// New-window requests are refused; the host decides what the link opens,
// after the web view's signal has returned.
void forward_link(WindowShell* shell, std::string url) {
  post_to_main([shell, url = std::move(url)] { open_link(*shell, url); });
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer shell) noexcept {
  forward_link(static_cast<WindowShell*>(shell), request_uri(action));
  return nullptr;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) noexcept {
  auto* shell = static_cast<WindowShell*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    forward_link(shell, request_uri(action));
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  std::string uri = request_uri(action);
  bool user_initiated = webkit_navigation_action_is_user_gesture(action) ||
                        webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  switch (decide_navigation(uri, user_initiated)) {
    case NavigationVerdict::kAllow: return FALSE;
    case NavigationVerdict::kDefaultHandler: shell->open_with_default_handler(uri); break;
    case NavigationVerdict::kRefuse: break;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

constexpr const char* kViewKey = "orvel-web-view";

namespace {

// Until the page paints, neither the window nor the view shows GTK's theme
// colour: both take the page's own background (the view's is set where it is
// made), so a new window does not flash grey or white before it turns dark.
void paint_window_background(GtkWidget* window) {
  static constexpr const char* kWindowClass = "orvel-page";
  static const bool provided = [] {
    GObjectPtr<GtkCssProvider> provider(gtk_css_provider_new());
    std::string css = "window." + std::string(kWindowClass) + " { background-color: " +
                      std::string(kPageBackground) + "; }";
    gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider.get()),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    return true;
  }();
  (void)provided;
  gtk_style_context_add_class(gtk_widget_get_style_context(window), kWindowClass);
}

}  // namespace

GtkWindowShell::GtkWindowShell(GtkApplication* app, WebKitWebContext* context, std::string title, MenuHandler menu)
    : app_(app), context_(context), content_(make_user_content()), title_(std::move(title)), menu_(std::move(menu)) {}

GtkWindowShell::~GtkWindowShell() {
  for (auto& [label, view] : started_) {
    g_signal_handlers_disconnect_by_data(view, this);
    g_object_unref(view);
  }
  started_.clear();
  for (auto& [label, window] : windows_) {
    if (auto* v = g_object_get_data(G_OBJECT(window), kViewKey)) g_signal_handlers_disconnect_by_data(v, this);
    g_signal_handlers_disconnect_by_data(window, this);
  }
  windows_.clear();
}

bool GtkWindowShell::has_window(const std::string& label) { return windows_.contains(label); }

void GtkWindowShell::show_and_focus(const std::string& label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  gtk_widget_show(it->second);
  gtk_window_present(GTK_WINDOW(it->second));
}

// The web view of a window, set up and already loading its page: its web
// process starts while the window around it is built.
WebKitWebView* GtkWindowShell::start_view(const WindowSpec& spec) {
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                            content_.get(), nullptr));
  g_object_ref_sink(view);
  set_view_label(view, spec.label);
  GdkRGBA background{};
  if (gdk_rgba_parse(&background, std::string(kPageBackground).c_str()))
    webkit_web_view_set_background_color(view, &background);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);  // lands on stderr
  // Window-opening calls must reach the host, which refuses each and decides
  // what the link opens; the web view's own pop-up blocker would drop them.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  // The report hand-off copies tables and pictures after awaiting the report panel, long
  // after the click that started it; without this the web view refuses those writes.
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  // The 3D view ray casts on WebGL2; on machines without a GPU it runs on Mesa's software GL.
  webkit_settings_set_enable_webgl(settings, TRUE);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), static_cast<WindowShell*>(this));
  g_signal_connect(view, "create", G_CALLBACK(on_create), static_cast<WindowShell*>(this));
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view, "print", G_CALLBACK(on_print), this);
  watch_web_process(view);
  if (takes_file_drops(spec.label)) accept_file_drops(*this, view);
  show_script_dialogs(view, title_);
  webkit_web_view_load_uri(view, app_url(spec.path).c_str());
  return view;
}

void GtkWindowShell::start_page(const WindowSpec& spec) {
  if (windows_.contains(spec.label) || started_.contains(spec.label)) return;
  started_[spec.label] = start_view(spec);
}

std::optional<std::string> GtkWindowShell::build_window(const WindowSpec& spec) {
  WebKitWebView* view = nullptr;
  if (auto started = started_.find(spec.label); started != started_.end()) {
    view = started->second;
    started_.erase(started);
  } else {
    view = start_view(spec);
  }
  GtkWidget* window = gtk_application_window_new(app_);
  gtk_window_set_title(GTK_WINDOW(window), title_.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), spec.width, spec.height);
  GdkGeometry hints{};
  hints.min_width = kMinWindowWidth;
  hints.min_height = kMinWindowHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (spec.maximized) gtk_window_maximize(GTK_WINDOW(window));
  paint_window_background(window);

  GtkAccelGroup* accel = gtk_accel_group_new();
  gtk_window_add_accel_group(GTK_WINDOW(window), accel);
  g_object_unref(accel);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(box), build_menu_bar(accel, &menu_), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(view), TRUE, TRUE, 0);
  g_object_unref(view);  // the box holds it now
  gtk_container_add(GTK_CONTAINER(window), box);
  g_object_set_data(G_OBJECT(window), kViewKey, view);

  windows_[spec.label] = window;
  g_object_set_data_full(G_OBJECT(window), "orvel-window-label", g_strdup(spec.label.c_str()), g_free);
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroyed), this);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), this);
  gtk_widget_show_all(window);
  return std::nullopt;
}

std::optional<std::string> GtkWindowShell::focused_label() {
  for (const auto& [label, window] : windows_)
    if (gtk_window_has_toplevel_focus(GTK_WINDOW(window))) return label;
  return std::nullopt;
}

void GtkWindowShell::open_with_default_handler(const std::string& url) {
  GError* error = nullptr;
  g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
  GErrorPtr ignored(error);
}

GtkWindow* GtkWindowShell::window(const std::string& label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : GTK_WINDOW(it->second);
}

WebKitWebView* GtkWindowShell::view(const std::string& label) {
  GtkWindow* w = window(label);
  return w ? static_cast<WebKitWebView*>(g_object_get_data(G_OBJECT(w), kViewKey)) : nullptr;
}

void GtkWindowShell::set_title(const std::string& label, const std::string& title) {
  if (GtkWindow* w = window(label)) gtk_window_set_title(w, title.c_str());
}

void GtkWindowShell::evaluate_script(const std::string& label, const std::string& script) {
  WebKitWebView* v = view(label);
  if (!v) return;
  webkit_web_view_evaluate_javascript(v, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void GtkWindowShell::evaluate_script_then(const std::string& label, const std::string& script,
                                          std::function<void()> done) {
  WebKitWebView* v = view(label);
  if (!v) {
    done();
    return;
  }
  auto* owned = new std::function<void()>(std::move(done));
  webkit_web_view_evaluate_javascript(
      v, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void()>> done(static_cast<std::function<void()>*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) g_object_unref(value);
        GErrorPtr ignored(error);
        (*done)();
      },
      owned);
}

void GtkWindowShell::share_handed_over_files(const std::string& label,
                                             const std::vector<std::pair<std::string, std::string>>& files,
                                             std::function<void()> then) {
  WebKitWebView* v = view(label);
  if (!v) {
    then();
    return;
  }
  test_hooks::files_shared(label, files);
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE(kFilesMessageType));
  for (const auto& [token, path] : files) g_variant_builder_add(&list, "(ss)", token.c_str(), path.c_str());
  WebKitUserMessage* message = webkit_user_message_new(kFilesMessage, g_variant_builder_end(&list));
  // The reply (or the error of a page without the reader) comes after the web
  // process has stored the files, so the page never sees a token it cannot read.
  auto* owned = new std::function<void()>(std::move(then));
  webkit_web_view_send_message_to_page(
      v, message, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void()>> then(static_cast<std::function<void()>*>(data));
        GError* error = nullptr;
        WebKitUserMessage* reply = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (reply) g_object_unref(reply);
        GErrorPtr ignored(error);
        (*then)();
      },
      owned);
}

void GtkWindowShell::hand_socket_to_page(const std::string& label, std::uint32_t id, std::uint32_t listener, int fd,
                                         std::function<void(bool)> done) {
  WebKitWebView* v = view(label);
  GUnixFDList* list = g_unix_fd_list_new();
  if (!v || g_unix_fd_list_append(list, fd, nullptr) < 0) {  // the list holds a descriptor of its own
    g_object_unref(list);
    done(false);
    return;
  }
  WebKitUserMessage* message =
      webkit_user_message_new_with_fd_list(kSocketMessage, g_variant_new(kSocketMessageType, id, listener), list);
  g_object_unref(list);
  auto* owned = new std::function<void(bool)>(std::move(done));
  webkit_web_view_send_message_to_page(
      v, message, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(bool)>> done(static_cast<std::function<void(bool)>*>(data));
        GError* error = nullptr;
        WebKitUserMessage* reply = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, &error);
        GErrorPtr ignored(error);
        GVariant* taken = reply ? webkit_user_message_get_parameters(reply) : nullptr;
        bool held = taken && g_variant_is_of_type(taken, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(taken);
        if (reply) g_object_unref(reply);
        (*done)(held);
      },
      owned);
}

bool GtkWindowShell::page_ready(const std::string& label) { return ready_pages_.contains(label); }

void GtkWindowShell::mark_page_ready(const std::string& label) {
  if (windows_.contains(label)) ready_pages_.insert(label);
}

void GtkWindowShell::toggle_fullscreen(const std::string& label) {
  GtkWindow* w = window(label);
  if (!w) return;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
  bool full = gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN);
  if (full) gtk_window_unfullscreen(w);
  else gtk_window_fullscreen(w);
}

void GtkWindowShell::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) noexcept {
  std::string label = view_label(view);
  // A new page has not defined its bridge functions yet.
  auto* shell = static_cast<GtkWindowShell*>(self);
  if (event == WEBKIT_LOAD_STARTED) {
    shell->ready_pages_.erase(label);
    if (shell->page_gone_) shell->page_gone_(label);
  }
  if (event == WEBKIT_LOAD_FINISHED) {
    // Off the start-up path: the first page (the viewer) has no text to check.
    if (!shell->spelling_on_) {
      shell->spelling_on_ = true;
      enable_spell_checking(shell->context_);
    }
    test_hooks::page_loaded(view, label);
  }
}

// The print dialog starts on the paper the page named, with no margins: a
// film page is drawn to the paper's edges. Returning false lets the web view
// show its dialog with that setup.
gboolean GtkWindowShell::on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self) noexcept {
  std::string label = view_label(view);
  if (auto paper = static_cast<GtkWindowShell*>(self)->papers_.get(label)) {
    GObjectPtr<GtkPageSetup> setup(gtk_page_setup_new());
    GtkPaperSize* size = gtk_paper_size_new_custom("orvel-film", "Film", paper->width, paper->height, GTK_UNIT_INCH);
    gtk_page_setup_set_paper_size(setup.get(), size);
    gtk_paper_size_free(size);
    gtk_page_setup_set_orientation(setup.get(), GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_page_setup_set_top_margin(setup.get(), 0, GTK_UNIT_INCH);
    gtk_page_setup_set_bottom_margin(setup.get(), 0, GTK_UNIT_INCH);
    gtk_page_setup_set_left_margin(setup.get(), 0, GTK_UNIT_INCH);
    gtk_page_setup_set_right_margin(setup.get(), 0, GTK_UNIT_INCH);
    webkit_print_operation_set_page_setup(operation, setup.get());
  } else {
    apply_editor_margins(view, operation);
  }
  return test_hooks::print_requested(operation, label) ? TRUE : FALSE;
}

namespace {
constexpr const char* kClosingKey = "orvel-closing";  // a save before closing runs

WebKitWebView* view_of(GtkWidget* window) {
  return static_cast<WebKitWebView*>(g_object_get_data(G_OBJECT(window), kViewKey));
}
}  // namespace

// The close button: the page saves first. When that fails, the page asks
// the user to keep the text as a copy or discard it; the window goes only
// after one of the two, and never over unsaved text without a word.
gboolean GtkWindowShell::on_delete_event(GtkWidget* window, GdkEvent*, gpointer) noexcept {
  WebKitWebView* view = view_of(window);
  if (!view) return FALSE;
  if (g_object_get_data(G_OBJECT(window), kClosingKey)) return TRUE;
  g_object_set_data(G_OBJECT(window), kClosingKey, GINT_TO_POINTER(1));
  std::shared_ptr<GtkWidget> kept(GTK_WIDGET(g_object_ref(window)), [](GtkWidget* w) { g_object_unref(w); });
  save_page_then(view, false, [kept](bool saved) {
    GtkWidget* w = kept.get();
    WebKitWebView* v = gtk_widget_in_destruction(w) ? nullptr : view_of(w);
    if (saved || !v) {
      g_object_set_data(G_OBJECT(w), kClosingKey, nullptr);
      if (v) gtk_widget_destroy(w);
      return;
    }
    ask_page_before_close(v, [kept](const std::string& answer) {
      GtkWidget* w = kept.get();
      g_object_set_data(G_OBJECT(w), kClosingKey, nullptr);
      if (gtk_widget_in_destruction(w)) return;
      if (answer == kCloseChoiceClose) {
        gtk_widget_destroy(w);
      } else if (answer == kCloseChoiceUnasked) {
        if (WebKitWebView* v = view_of(w))
          webkit_web_view_evaluate_javascript(v, kPageNotSavedScript, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
      }
    });
  });
  return TRUE;
}

void GtkWindowShell::close_all(std::function<void()> then) {
  if (closing_all_) return;
  closing_all_ = true;
  std::vector<GObjectPtr<GtkWidget>> windows;
  for (auto& [label, window] : windows_) windows.push_back(ref_object(window));
  auto left = std::make_shared<std::size_t>(windows.size());
  auto finish = [this, then = std::move(then)] {
    auto open = windows_;
    for (auto& [label, window] : open) gtk_widget_destroy(window);
    closing_all_ = false;
    if (then) then();
  };
  if (windows.empty()) {
    finish();
    return;
  }
  auto shared_finish = std::make_shared<std::function<void()>>(std::move(finish));
  for (auto& window : windows) {
    WebKitWebView* view = view_of(window.get());
    if (!view || gtk_widget_in_destruction(window.get())) {
      if (--*left == 0) (*shared_finish)();
      continue;
    }
    // Closing goes on whatever the answer: the program is ending, and text
    // whose save is refused is kept as a copy of its report.
    save_page_then(view, true, [left, shared_finish](bool) {
      if (--*left == 0) (*shared_finish)();
    });
  }
}

void GtkWindowShell::on_window_destroyed(GtkWidget* window, gpointer self) noexcept {
  auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(window), "orvel-window-label"));
  auto& windows = static_cast<GtkWindowShell*>(self)->windows_;
  if (label && windows.contains(label) && windows[label] == window) {
    std::string gone = label;
    windows.erase(gone);
    auto* shell = static_cast<GtkWindowShell*>(self);
    shell->ready_pages_.erase(gone);
    if (shell->page_gone_) shell->page_gone_(gone);
  }
}

}  // namespace orvel
