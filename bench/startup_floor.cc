// The floor for the start-up benchmark: the least a WebKitGTK program can do
// to show a page. One window, one web view, one static page answered from a
// custom scheme on the main thread; nothing else. It prints the same
// "painted" line as the viewer's start screen, so both are timed alike.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>


namespace {

constexpr const char* kPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>floor</title>
<style>html,body{margin:0;height:100%;background:#0a0c0f;color:#dfe5ec;font:14px system-ui,sans-serif}
main{display:grid;place-items:center;height:100%}</style></head>
<body><main><div><h1>Open a case</h1><p>Drop a folder, a ZIP archive or DICOM files here.</p></div></main>
<script>
addEventListener('load', () => requestAnimationFrame(() => requestAnimationFrame(() =>
  console.log('orvel-startup painted ' + (performance.timeOrigin + performance.now()).toFixed(1)))));
</script></body></html>)";

void on_request(WebKitURISchemeRequest* request, gpointer) {
  g_printerr("orvel-startup request %.1f\n", static_cast<double>(g_get_real_time()) / 1000.0);
  GInputStream* body = g_memory_input_stream_new_from_data(kPage, static_cast<gssize>(std::strlen(kPage)), nullptr);
  webkit_uri_scheme_request_finish(request, body, static_cast<gint64>(std::strlen(kPage)), "text/html");
  g_object_unref(body);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "floor", on_request, nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1400, 900);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)), TRUE);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "floor://localhost/");
  gtk_main();
  return 0;
}
