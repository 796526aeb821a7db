#include "webext/answer_pipe_reader.h"

#include <gio/gunixfdlist.h>
#include <glib-unix.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "webext/answer_pipe_message.h"
#include "webext/packet_drain.h"

namespace orvel {
namespace {

// The most bytes handed to the page at one wake: large pieces, yet the page
// still paints and answers while a long body streams.
constexpr std::size_t kPieceBytes = 4u << 20;
// Below the engine's own sources (its tasks, timers and painting run at
// 100 to 200): a socket that is always readable must not starve the page.
constexpr int kReadPriority = G_PRIORITY_DEFAULT_IDLE;

struct Stream {
  int fd = -1;
  guint source = 0;
  JSCValue* on_chunk = nullptr;
  JSCValue* on_end = nullptr;
};

struct PagePipes {
  std::map<std::string, int> waiting;   // token -> socket the page has not claimed yet
  std::map<std::string, Stream> reading;
};

// Page id -> its sockets. Web extensions run on the web process's main thread only, so no lock.
std::map<guint64, PagePipes>& pipes() {
  static std::map<guint64, PagePipes> all;
  return all;
}

void close_stream(Stream& s) {
  if (s.source) g_source_remove(s.source);
  if (s.fd >= 0) ::close(s.fd);
  if (s.on_chunk) g_object_unref(s.on_chunk);
  if (s.on_end) g_object_unref(s.on_end);
  s = Stream{};
}

Stream* find_stream(guint64 page_id, const std::string& token) {
  auto page = pipes().find(page_id);
  if (page == pipes().end()) return nullptr;
  auto it = page->second.reading.find(token);
  return it == page->second.reading.end() ? nullptr : &it->second;
}

void forget_stream(guint64 page_id, const std::string& token) {
  auto page = pipes().find(page_id);
  if (page == pipes().end()) return;
  auto it = page->second.reading.find(token);
  if (it == page->second.reading.end()) return;
  close_stream(it->second);
  page->second.reading.erase(it);
}

void call(JSCValue* function, JSCValue* argument) {
  JSCValue* result = jsc_value_function_call(function, JSC_TYPE_VALUE, argument, G_TYPE_NONE);
  if (result) g_object_unref(result);
  // A page callback that throws must not leave its exception to the next caller.
  jsc_context_clear_exception(jsc_value_get_context(function));
}

struct Watch {
  guint64 page_id;
  std::string token;
};

gboolean on_readable(gint, GIOCondition, gpointer data) {
  const Watch watch = *static_cast<Watch*>(data);  // a copy: a callback may end the stream
  Stream* s = find_stream(watch.page_id, watch.token);
  if (!s) return G_SOURCE_REMOVE;
  // One buffer for every stream, kept: a fresh one each time would cost the
  // system a mapping and its page faults per piece. (The engine refuses
  // arrays over memory of its caller's, so the bytes are copied once.)
  static std::vector<char> buffer(kPieceBytes);
  Drained got = drain_packets(s->fd, buffer.data(), buffer.size());
  JSCContext* context = jsc_value_get_context(s->on_chunk);
  if (got.bytes) {
    JSCValue* array = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, got.bytes);
    gsize capacity = 0;
    std::memcpy(jsc_value_typed_array_get_data(array, &capacity), buffer.data(), got.bytes);
    call(s->on_chunk, array);
    g_object_unref(array);
    s = find_stream(watch.page_id, watch.token);  // the page may have cancelled it
    if (!s) return G_SOURCE_REMOVE;
  }
  if (!got.ended) return G_SOURCE_CONTINUE;
  JSCValue* on_end = g_object_ref(s->on_end);
  s->source = 0;  // removed by returning G_SOURCE_REMOVE
  forget_stream(watch.page_id, watch.token);
  JSCValue* complete = jsc_value_new_boolean(context, got.complete);
  call(on_end, complete);
  g_object_unref(complete);
  g_object_unref(on_end);
  return G_SOURCE_REMOVE;
}

gboolean read_pipe(const char* token, JSCValue* on_chunk, JSCValue* on_end, gpointer page_id_pointer) {
  guint64 page_id = GPOINTER_TO_SIZE(page_id_pointer);
  auto page = pipes().find(page_id);
  if (!token || page == pipes().end() || !jsc_value_is_function(on_chunk) || !jsc_value_is_function(on_end))
    return FALSE;
  auto waiting = page->second.waiting.find(token);
  if (waiting == page->second.waiting.end()) return FALSE;
  Stream& s = page->second.reading[token];
  s.fd = waiting->second;
  page->second.waiting.erase(waiting);
  s.on_chunk = static_cast<JSCValue*>(g_object_ref(on_chunk));
  s.on_end = static_cast<JSCValue*>(g_object_ref(on_end));
  s.source = g_unix_fd_add_full(kReadPriority, s.fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                on_readable, new Watch{page_id, token},
                                [](gpointer data) { delete static_cast<Watch*>(data); });
  return TRUE;
}

void cancel_pipe(const char* token, gpointer page_id_pointer) {
  if (token) forget_stream(GPOINTER_TO_SIZE(page_id_pointer), token);
}

// A socket the page never claims (it went on without reading the answer)
// would hold the host's transfer open: it is closed after this long.
constexpr guint kUnclaimedSeconds = 60;

gboolean drop_unclaimed(gpointer data) {
  const auto& watch = *static_cast<Watch*>(data);
  auto page = pipes().find(watch.page_id);
  if (page == pipes().end()) return G_SOURCE_REMOVE;
  auto it = page->second.waiting.find(watch.token);
  if (it != page->second.waiting.end()) {
    ::close(it->second);
    page->second.waiting.erase(it);
  }
  return G_SOURCE_REMOVE;
}

gboolean take_pipe(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (std::strcmp(webkit_user_message_get_name(message), kAnswerPipeMessage) != 0) return FALSE;
  GVariant* token = webkit_user_message_get_parameters(message);
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  int fd = -1;
  if (token && g_variant_is_of_type(token, G_VARIANT_TYPE(kAnswerPipeMessageType)) && fds &&
      g_unix_fd_list_get_length(fds) == 1)
    fd = g_unix_fd_list_get(fds, 0, nullptr);  // a duplicate of our own
  if (fd < 0) return FALSE;  // the host then answers on the scheme
  auto& waiting = pipes()[webkit_web_page_get_id(page)].waiting;
  auto [it, added] = waiting.try_emplace(g_variant_get_string(token, nullptr), fd);
  if (!added) {
    ::close(fd);
    return FALSE;
  }
  g_timeout_add_seconds_full(G_PRIORITY_DEFAULT_IDLE, kUnclaimedSeconds, drop_unclaimed,
                             new Watch{webkit_web_page_get_id(page), it->first},
                             [](gpointer data) { delete static_cast<Watch*>(data); });
  webkit_user_message_send_reply(message, webkit_user_message_new(kAnswerPipeMessage, nullptr));
  return TRUE;
}

}  // namespace

void watch_answer_pipes(WebKitWebPage* page) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(take_pipe), nullptr);
}

void add_answer_pipe_reader(JSCContext* context, JSCValue* global, guint64 page_id) {
  gpointer id = GSIZE_TO_POINTER(page_id);
  JSCValue* read = jsc_value_new_function(context, "read", G_CALLBACK(read_pipe), id, nullptr, G_TYPE_BOOLEAN, 3,
                                          G_TYPE_STRING, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  JSCValue* cancel = jsc_value_new_function(context, "cancel", G_CALLBACK(cancel_pipe), id, nullptr, G_TYPE_NONE, 1,
                                            G_TYPE_STRING);
  JSCValue* reader = jsc_value_new_object(context, nullptr, nullptr);
  jsc_value_object_define_property_data(reader, "read", JSC_VALUE_PROPERTY_ENUMERABLE, read);
  jsc_value_object_define_property_data(reader, "cancel", JSC_VALUE_PROPERTY_ENUMERABLE, cancel);
  jsc_value_object_define_property_data(global, "__orvelPipes", JSC_VALUE_PROPERTY_CONFIGURABLE, reader);
  g_object_unref(reader);
  g_object_unref(cancel);
  g_object_unref(read);
}

void drop_answer_pipes(guint64 page_id) {
  auto page = pipes().find(page_id);
  if (page == pipes().end()) return;
  for (auto& [token, fd] : page->second.waiting) ::close(fd);
  for (auto& [token, stream] : page->second.reading) close_stream(stream);
  pipes().erase(page);
}

}  // namespace orvel
