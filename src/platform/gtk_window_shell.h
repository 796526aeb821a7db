#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/gtk_menu.h"
#include "native/print_paper.h"

#include "main/windows.h"
#include "platform/gobject_ptr.h"

namespace orvel {

// Application windows on GTK, each holding one web view, found by label.
class GtkWindowShell final : public WindowShell {
 public:
  // `menu` is called for every chosen menu item of any window.
  GtkWindowShell(GtkApplication* app, WebKitWebContext* context, std::string title, MenuHandler menu);
  ~GtkWindowShell() override;
  GtkWindowShell(const GtkWindowShell&) = delete;
  GtkWindowShell& operator=(const GtkWindowShell&) = delete;

  bool has_window(const std::string& label) override;
  void show_and_focus(const std::string& label) override;
  std::optional<std::string> build_window(const WindowSpec& spec) override;
  // Starts the page of the window `spec` names before the window is built, so
  // that its web process starts while the program does the rest of its start;
  // the window's build_window takes the page over.
  void start_page(const WindowSpec& spec);
  std::optional<std::string> focused_label() override;
  void open_with_default_handler(const std::string& url) override;
  void set_title(const std::string& label, const std::string& title) override;
  void evaluate_script(const std::string& label, const std::string& script) override;
  void evaluate_script_then(const std::string& label, const std::string& script, std::function<void()> done) override;
  void share_handed_over_files(const std::string& label, const std::vector<std::pair<std::string, std::string>>& files,
                               std::function<void()> then) override;
  // Sends the page of `label` a descriptor of the connected socket `fd` (see
  // webext/socket_message.h); `done(true)` once the page's process holds it.
  void hand_socket_to_page(const std::string& label, std::uint32_t id, std::uint32_t listener, int fd,
                           std::function<void(bool)> done);
  bool page_ready(const std::string& label) override;
  void mark_page_ready(const std::string& label) override;
  void toggle_fullscreen(const std::string& label) override;

  // The window with the label, or null.
  GtkWindow* window(const std::string& label);

  // Closes every window, as if the user had, once each page has saved its
  // unsaved report (a bounded wait); then calls `then`.
  void close_all(std::function<void()> then = {});

  // Called with a window's label when its page goes away: the window closes
  // or starts loading another page (a reload too). Set once, at start-up.
  void set_page_gone_handler(std::function<void(const std::string&)> handler) { page_gone_ = std::move(handler); }

  // The paper the window's next print dialog starts with; any thread.
  void set_print_paper(const std::string& label, PaperInches paper) { papers_.set(label, paper); }

 private:
  static void on_window_destroyed(GtkWidget* window, gpointer self) noexcept;
  static gboolean on_delete_event(GtkWidget* window, GdkEvent* event, gpointer self) noexcept;
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) noexcept;
  static gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self) noexcept;
  WebKitWebView* view(const std::string& label);
  WebKitWebView* start_view(const WindowSpec& spec);

  GtkApplication* app_;
  WebKitWebContext* context_;
  GObjectPtr<WebKitUserContentManager> content_;
  std::string title_;
  std::map<std::string, GtkWidget*> windows_;
  std::map<std::string, WebKitWebView*> started_;  // pages started before their window, held here
  std::set<std::string> ready_pages_;
  MenuHandler menu_;
  std::function<void(const std::string&)> page_gone_;
  bool closing_all_ = false;
  bool spelling_on_ = false;  // turned on once the first page has loaded
  PrintPapers papers_;
};

}  // namespace orvel
