#include "platform/scheme_handler.h"

#include <gio/gunixfdlist.h>
#include <gio/gunixinputstream.h>

#include <memory>

#include "main/case_intake.h"
#include "main/router.h"
#include "native/answer_pipe.h"
#include "platform/byte_source_stream.h"
#include "platform/gobject_ptr.h"
#include "platform/main_thread.h"
#include "platform/test_hooks.h"
#include "webext/answer_pipe_message.h"

namespace orvel {
namespace {

constexpr const char* kLabelKey = "orvel-window-label";

struct SchemeJob {
  GObjectPtr<WebKitURISchemeRequest> request;
  GObjectPtr<GInputStream> body_stream;
  std::string label;
  AppRequest app_request;
  Answer answer;
  bool wants_pipe = false;  // the page can read a long answer through a socket of its own
};

// The request target as the router reads it: path and query, still
// percent-encoded, without scheme and host.
std::string request_target(WebKitURISchemeRequest* request) {
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  auto authority = uri.find("://");
  if (authority != std::string::npos) {
    auto path = uri.find_first_of("/?#", authority + 3);
    if (path == std::string::npos) return "/";
    std::string target = uri.substr(path);
    return target.front() == '/' ? target : "/" + target;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  return path && *path ? path : "/";
}

HeaderList request_headers(WebKitURISchemeRequest* request) {
  HeaderList headers;
  if (SoupMessageHeaders* soup = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(
        soup,
        [](const char* name, const char* value, gpointer out) {
          static_cast<HeaderList*>(out)->emplace_back(name, value);
        },
        &headers);
  }
  return headers;
}

RequestBody read_stream(GInputStream* stream) {
  return read_request_body([stream](char* buffer, std::size_t size) -> std::ptrdiff_t {
    return g_input_stream_read(stream, buffer, size, nullptr, nullptr);
  });
}

GInputStream* answer_stream(Answer& answer) {
  if (auto* file = std::get_if<FileBody>(&answer.body)) return g_unix_input_stream_new(file->fd.release(), TRUE);
  if (auto* stream = std::get_if<StreamBody>(&answer.body)) return byte_source_stream_new(std::move(stream->source));
  auto* bytes = new std::string(std::move(std::get<std::string>(answer.body)));
  GBytesPtr data(g_bytes_new_with_free_func(bytes->data(), bytes->size(),
                                            [](gpointer p) { delete static_cast<std::string*>(p); }, bytes));
  return g_memory_input_stream_new_from_bytes(data.get());
}

void finish_on_main(SchemeJob& job) {
  Answer& answer = job.answer;
  auto known = answer.body_size();
  gint64 size = known ? static_cast<gint64>(*known) : -1;
  GObjectPtr<GInputStream> stream(answer_stream(answer));
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), answer.status, std::string(reason_phrase(answer.status)).c_str());
  // The web view also needs Content-Type among the headers themselves:
  // WebAssembly streaming refuses a module without it.
  if (auto type = answer.header("Content-Type"))
    webkit_uri_scheme_response_set_content_type(response.get(), std::string(*type).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(job.request.get(), response.get());
}

// A streamed answer the page asked to read through a socket of its own
// (answer_pipe_message.h): its body goes there, the scheme answer carries the
// socket's token and no body. Bodies the page does not read (errors, 204)
// stay on the scheme, as does every answer when the socket cannot be set up.
bool pipes_answer(const SchemeJob& job) {
  const Answer& a = job.answer;
  return job.wants_pipe && std::holds_alternative<StreamBody>(a.body) && a.status >= 200 && a.status < 300 &&
         a.status != 204;
}

void send_answer_body(std::shared_ptr<ByteSource> source, UniqueFd socket) {
  auto shared_socket = std::make_shared<UniqueFd>(std::move(socket));
  // No thread: the socket closes without its end mark and the page reads a broken answer.
  run_detached([source, shared_socket] { send_answer_packets(*source, shared_socket->get()); }, [] {});
}

// Main thread. The web process replies once it holds the socket, so the page
// never learns a token it cannot read; a page without the reader answers with
// an error and gets the body on the scheme.
void finish_through_pipe(std::shared_ptr<SchemeJob> job) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(job->request.get());
  auto pair = view ? answer_socket_pair() : std::nullopt;
  if (!pair) return finish_on_main(*job);
  GObjectPtr<GUnixFDList> fds(g_unix_fd_list_new());
  if (g_unix_fd_list_append(fds.get(), pair->second.get(), nullptr) < 0) return finish_on_main(*job);
  pair->second.reset();
  std::string token = random_token();
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
      kAnswerPipeMessage, g_variant_new_string(token.c_str()), fds.get());
  struct Pending {
    std::shared_ptr<SchemeJob> job;
    UniqueFd socket;
    std::string token;
  };
  auto* pending = new Pending{std::move(job), std::move(pair->first), std::move(token)};
  webkit_web_view_send_message_to_page(
      view, message, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        GError* error = nullptr;
        WebKitUserMessage* reply = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (error) g_error_free(error);
        SchemeJob& job = *pending->job;
        if (reply) {
          g_object_unref(reply);
          send_answer_body(std::move(std::get<StreamBody>(job.answer.body).source), std::move(pending->socket));
          job.answer.body = std::string();
          job.answer.headers.emplace_back(kAnswerPipeHeader, pending->token);
        }
        finish_on_main(job);
      },
      pending);
}

void answer_on_worker(std::shared_ptr<SchemeJob> job) noexcept {
  if (job->body_stream) {
    RequestBody body = read_stream(job->body_stream.get());
    job->app_request.body = std::move(body.bytes);
    job->app_request.body_too_large = body.too_large;
  }
  job->body_stream.reset();
  test_hooks::request_arrived(job->label, job->app_request);
  job->answer = handle_app_request(job->label, job->app_request);
  test_hooks::scheme_request(job->label, job->app_request, job->answer);
  if (pipes_answer(*job)) post_to_main([job] { finish_through_pipe(job); });
  else post_to_main([job] { finish_on_main(*job); });
}

// Called on the main thread: copies what the worker needs, then returns at
// once. When no thread can be started (the system's limit on threads), the
// request is answered 503 here and the program goes on.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer) noexcept {
  auto job = std::make_shared<SchemeJob>();
  job->request = ref_object(request);
  job->app_request.method = webkit_uri_scheme_request_get_http_method(request) ?: "GET";
  job->app_request.target = request_target(request);
  job->app_request.headers = request_headers(request);
  auto body_way = find_header(job->app_request.headers, kAnswerPipeRequestHeader);
  job->wants_pipe = body_way && *body_way == kAnswerPipeRequestValue;
  job->body_stream.reset(webkit_uri_scheme_request_get_http_body(request));
  if (WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request)) job->label = view_label(view);
  run_detached([job] { answer_on_worker(job); },
               [&job] {
                 job->answer = busy_answer();
                 finish_on_main(*job);
               });
}

}  // namespace

void register_app_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kAppScheme, on_scheme_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

void set_view_label(WebKitWebView* view, const std::string& label) {
  g_object_set_data_full(G_OBJECT(view), kLabelKey, g_strdup(label.c_str()), g_free);
}

std::string view_label(WebKitWebView* view) {
  auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(view), kLabelKey));
  return label ? label : "";
}

}  // namespace orvel
