#include "platform/gtk_page_save.h"

#include <memory>
#include <string>

#include "main/page_save.h"
#include "platform/gobject_ptr.h"

namespace orvel {
namespace {

// Shared by the script's answer and the timer; whichever comes first calls
// `done`, and the last of the two frees it.
struct PendingSave {
  std::function<void(bool)> done;
  GObjectPtr<WebKitWebView> view;
  GObjectPtr<GCancellable> cancel;
  guint timer = 0;
  int owners = 2;

  void finish(bool saved) {
    if (!done) return;
    auto call = std::move(done);
    done = nullptr;
    call(saved);
  }
  void release() {
    if (--owners == 0) delete this;
  }
};

void on_answer(GObject* view, GAsyncResult* result, gpointer data) noexcept {
  auto* pending = static_cast<PendingSave*>(data);
  GError* raw = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &raw);
  GErrorPtr error(raw);
  GObjectPtr<JSCValue> owned(value);
  if (pending->timer) {
    g_source_remove(pending->timer);
    pending->timer = 0;
    pending->release();  // the timer's share
  }
  // A page whose script failed (no editor, a page being replaced) has
  // nothing of ours to save.
  pending->finish(!value || !jsc_value_is_boolean(value) || jsc_value_to_boolean(value));
  pending->release();
}

gboolean on_timeout(gpointer data) noexcept {
  auto* pending = static_cast<PendingSave*>(data);
  pending->timer = 0;
  pending->finish(true);
  g_cancellable_cancel(pending->cancel.get());
  pending->release();
  return G_SOURCE_REMOVE;
}

}  // namespace

void save_page_then(WebKitWebView* view, bool keep_copies, std::function<void(bool saved)> done) {
  auto* pending = new PendingSave{std::move(done), ref_object(view), GObjectPtr<GCancellable>(g_cancellable_new())};
  pending->timer = g_timeout_add(kPageSaveWaitMs, on_timeout, pending);
  // The web view takes no boolean arguments for such a call: the flag is
  // written into the body.
  std::string body = std::string("const keep = ") + (keep_copies ? "true" : "false") + ";\n" + kPageSaveScript;
  webkit_web_view_call_async_javascript_function(view, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr,
                                                 nullptr, pending->cancel.get(), on_answer, pending);
}

void ask_page_before_close(WebKitWebView* view, std::function<void(const std::string& answer)> done) {
  auto* owned = new std::function<void(const std::string&)>(std::move(done));
  webkit_web_view_call_async_javascript_function(
      view, kPageCloseChoiceScript, -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(const std::string&)>> done(
            static_cast<std::function<void(const std::string&)>*>(data));
        GError* raw = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &raw);
        GErrorPtr error(raw);
        GObjectPtr<JSCValue> owned_value(value);
        std::string answer = kCloseChoiceUnasked;
        if (value && jsc_value_is_string(value)) {
          GCharPtr text(jsc_value_to_string(value));
          if (text) answer = text.get();
        }
        (*done)(answer);
      },
      owned);
}

}  // namespace orvel
