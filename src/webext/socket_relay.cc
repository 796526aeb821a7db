#include "webext/socket_relay.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <gio/gunixfdlist.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "webext/socket_message.h"

namespace orvel {
namespace {

constexpr const char* kAppOrigin = "orvelapp://localhost/";
constexpr const char* kRelayGlobal = "__orvelSockets";
constexpr const char* kPageSockets = "OrvelMacSock";
// Bytes read at a time: a 512x512 image in one or two hand-overs.
constexpr std::size_t kReadBytes = 1 << 20;

struct RelaySocket {
  std::uint32_t id = 0;
  guint64 page = 0;
  int fd = -1;
  guint read_watch = 0;
  guint write_watch = 0;
  std::string pending;  // bytes the peer has not taken yet, in order
};

// Socket id -> socket. Web extensions run on the web process's main thread
// only, so no lock; ids are unique in the host's life.
std::map<std::uint32_t, std::unique_ptr<RelaySocket>>& sockets() {
  static std::map<std::uint32_t, std::unique_ptr<RelaySocket>> all;
  return all;
}

RelaySocket* find(std::uint32_t id, guint64 page) {
  auto it = sockets().find(id);
  return it != sockets().end() && it->second->page == page ? it->second.get() : nullptr;
}

// Ends the socket here; the page hears of it only when `tell` is set.
void finish(std::uint32_t id, bool tell);

WebKitWebExtension*& the_extension() {
  static WebKitWebExtension* extension = nullptr;
  return extension;
}

// Page id -> the script context of its current document, if one of the application's.
std::map<guint64, JSCContext*>& contexts() {
  static std::map<guint64, JSCContext*> all;
  return all;
}

// A new reference to the page's context, or null.
JSCContext* context_of(guint64 page_id) {
  auto it = contexts().find(page_id);
  return it == contexts().end() ? nullptr : static_cast<JSCContext*>(g_object_ref(it->second));
}

// Calls one of OrvelMacSock's methods in the page's top frame, if the page is
// still one of the application's; `invoke` makes the call on that object.
void call_page(guint64 page_id, const std::function<JSCValue*(JSCValue* target)>& invoke) {
  WebKitWebPage* page = the_extension() ? webkit_web_extension_get_page(the_extension(), page_id) : nullptr;
  const char* uri = page ? webkit_web_page_get_uri(page) : nullptr;
  if (!uri || std::strncmp(uri, kAppOrigin, std::strlen(kAppOrigin)) != 0) return;
  JSCContext* context = context_of(page_id);
  if (!context) return;
  JSCValue* target = jsc_context_get_value(context, kPageSockets);
  if (jsc_value_is_object(target)) {
    if (JSCValue* result = invoke(target)) g_object_unref(result);
    // A fault in the page's handler is the page's; the relay goes on.
    jsc_context_clear_exception(context);
  }
  g_object_unref(target);
  g_object_unref(context);
}

void tell_data(guint64 page, std::uint32_t id, JSCValue* buffer) {
  call_page(page, [&](JSCValue* t) {
    return jsc_value_object_invoke_method(t, "_data", G_TYPE_UINT, id, JSC_TYPE_VALUE, buffer, G_TYPE_NONE);
  });
}

void tell_closed(guint64 page, std::uint32_t id) {
  call_page(page, [&](JSCValue* t) {
    return jsc_value_object_invoke_method(t, "_closed", G_TYPE_UINT, id, G_TYPE_NONE);
  });
}

void tell_accepted(guint64 page, std::uint32_t listener, std::uint32_t id) {
  call_page(page, [&](JSCValue* t) {
    return jsc_value_object_invoke_method(t, "_accept", G_TYPE_UINT, listener, G_TYPE_UINT, id, G_TYPE_NONE);
  });
}

gboolean on_readable(gint, GIOCondition, gpointer data) {
  auto id = static_cast<std::uint32_t>(GPOINTER_TO_UINT(data));
  auto it = sockets().find(id);
  if (it == sockets().end()) return G_SOURCE_REMOVE;
  RelaySocket& sock = *it->second;
  static std::vector<char> buffer(kReadBytes);
  ssize_t n;
  do n = ::recv(sock.fd, buffer.data(), buffer.size(), 0);
  while (n < 0 && errno == EINTR);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
  if (n <= 0) {
    sock.read_watch = 0;
    finish(id, true);
    return G_SOURCE_REMOVE;
  }
  guint64 page = sock.page;
  JSCContext* context = context_of(page);
  if (!context) {
    // The page's document is no longer the application's: nobody may read on.
    sock.read_watch = 0;
    finish(id, false);
    return G_SOURCE_REMOVE;
  }
  // A typed array the engine allocates, so its collector counts these bytes.
  JSCValue* array = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, static_cast<gsize>(n));
  gsize length = 0;
  std::memcpy(jsc_value_typed_array_get_data(array, &length), buffer.data(), static_cast<std::size_t>(n));
  JSCValue* bytes = jsc_value_typed_array_get_buffer(array);
  g_object_unref(array);
  g_object_unref(context);
  tell_data(page, id, bytes);
  g_object_unref(bytes);
  return G_SOURCE_CONTINUE;
}

gboolean on_writable(gint, GIOCondition, gpointer data);

// Writes what is pending; false when the connection failed.
bool flush(RelaySocket& sock) {
  while (!sock.pending.empty()) {
    ssize_t n = ::send(sock.fd, sock.pending.data(), sock.pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) return false;
    sock.pending.erase(0, static_cast<std::size_t>(n));
  }
  if (!sock.pending.empty() && !sock.write_watch)
    sock.write_watch = g_unix_fd_add(sock.fd, G_IO_OUT, on_writable, GUINT_TO_POINTER(sock.id));
  return true;
}

gboolean on_writable(gint, GIOCondition, gpointer data) {
  auto id = static_cast<std::uint32_t>(GPOINTER_TO_UINT(data));
  auto it = sockets().find(id);
  if (it == sockets().end()) return G_SOURCE_REMOVE;
  RelaySocket& sock = *it->second;
  sock.write_watch = 0;
  if (!flush(sock)) {
    finish(id, true);
    return G_SOURCE_REMOVE;
  }
  // flush() made a new watch if bytes are still pending.
  return G_SOURCE_REMOVE;
}

void finish(std::uint32_t id, bool tell) {
  auto it = sockets().find(id);
  if (it == sockets().end()) return;
  std::unique_ptr<RelaySocket> sock = std::move(it->second);
  sockets().erase(it);
  if (sock->read_watch) g_source_remove(sock->read_watch);
  if (sock->write_watch) g_source_remove(sock->write_watch);
  ::shutdown(sock->fd, SHUT_RDWR);
  ::close(sock->fd);
  if (tell) tell_closed(sock->page, id);
}

std::uint32_t id_of(double value) {
  return value >= 1 && value <= 4294967295.0 ? static_cast<std::uint32_t>(value) : 0;
}

// start(id): the page knows the socket; its bytes may come.
gboolean relay_start(double id, gpointer page) {
  RelaySocket* sock = find(id_of(id), GPOINTER_TO_SIZE(page));
  if (!sock) return FALSE;
  if (!sock->read_watch)
    sock->read_watch = g_unix_fd_add(sock->fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_readable,
                                     GUINT_TO_POINTER(sock->id));
  return TRUE;
}

// send(id, bytes): false for a socket this process does not hold; throws when
// the connection failed.
gboolean relay_send(double id, JSCValue* bytes, gpointer page) {
  RelaySocket* sock = find(id_of(id), GPOINTER_TO_SIZE(page));
  if (!sock) return FALSE;
  JSCContext* context = jsc_context_get_current();
  if (!jsc_value_is_typed_array(bytes)) {
    jsc_context_throw(context, "bad data");
    return FALSE;
  }
  gsize length = 0;
  auto* data = static_cast<const char*>(jsc_value_typed_array_get_data(bytes, &length));
  sock->pending.append(data, length);
  if (!sock->write_watch && !flush(*sock)) {
    int error = errno;
    std::uint32_t gone = sock->id;
    // The page hears of the end after this call has failed, as from the host.
    g_idle_add([](gpointer data) -> gboolean {
      finish(GPOINTER_TO_UINT(data), true);
      return G_SOURCE_REMOVE;
    }, GUINT_TO_POINTER(gone));
    jsc_context_throw(context, std::strerror(error ? error : EPIPE));
    return FALSE;
  }
  return TRUE;
}

// close(id): ends the connection; the page's _closed follows, as from the host.
gboolean relay_close(double id, gpointer page) {
  RelaySocket* sock = find(id_of(id), GPOINTER_TO_SIZE(page));
  if (!sock) return FALSE;
  if (sock->read_watch) g_source_remove(sock->read_watch);
  sock->read_watch = 0;
  ::shutdown(sock->fd, SHUT_RDWR);
  g_idle_add([](gpointer data) -> gboolean {
    finish(GPOINTER_TO_UINT(data), true);
    return G_SOURCE_REMOVE;
  }, GUINT_TO_POINTER(sock->id));
  return TRUE;
}

}  // namespace

void add_socket_relay(JSCContext* context, WebKitWebPage* page) {
  if (!the_extension()) return;
  guint64 page_id = webkit_web_page_get_id(page);
  auto& known = contexts()[page_id];
  if (known) g_object_unref(known);
  known = static_cast<JSCContext*>(g_object_ref(context));
  gpointer id = GSIZE_TO_POINTER(page_id);
  JSCValue* relay = jsc_value_new_object(context, nullptr, nullptr);
  JSCValue* start = jsc_value_new_function(context, "start", G_CALLBACK(relay_start), id, nullptr, G_TYPE_BOOLEAN, 1,
                                           G_TYPE_DOUBLE);
  JSCValue* send = jsc_value_new_function(context, "send", G_CALLBACK(relay_send), id, nullptr, G_TYPE_BOOLEAN, 2,
                                          G_TYPE_DOUBLE, JSC_TYPE_VALUE);
  JSCValue* close = jsc_value_new_function(context, "close", G_CALLBACK(relay_close), id, nullptr, G_TYPE_BOOLEAN, 1,
                                           G_TYPE_DOUBLE);
  jsc_value_object_define_property_data(relay, "start", JSC_VALUE_PROPERTY_ENUMERABLE, start);
  jsc_value_object_define_property_data(relay, "send", JSC_VALUE_PROPERTY_ENUMERABLE, send);
  jsc_value_object_define_property_data(relay, "close", JSC_VALUE_PROPERTY_ENUMERABLE, close);
  JSCValue* global = jsc_context_get_global_object(context);
  jsc_value_object_define_property_data(global, kRelayGlobal, JSC_VALUE_PROPERTY_CONFIGURABLE, relay);
  g_object_unref(global);
  g_object_unref(close);
  g_object_unref(send);
  g_object_unref(start);
  g_object_unref(relay);
}

gboolean take_socket(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (std::strcmp(webkit_user_message_get_name(message), kSocketMessage) != 0) return FALSE;
  GVariant* params = webkit_user_message_get_parameters(message);
  GUnixFDList* list = webkit_user_message_get_fd_list(message);
  const char* uri = webkit_web_page_get_uri(page);
  bool taken = false;
  guint32 id = 0;
  guint32 listener = 0;
  if (params && g_variant_is_of_type(params, G_VARIANT_TYPE(kSocketMessageType)) && list &&
      g_unix_fd_list_get_length(list) == 1 && uri && std::strncmp(uri, kAppOrigin, std::strlen(kAppOrigin)) == 0) {
    g_variant_get(params, kSocketMessageType, &id, &listener);
    int fd = g_unix_fd_list_get(list, 0, nullptr);  // a descriptor of our own
    if (fd >= 0 && id && !sockets().contains(id)) {
      int flags = fcntl(fd, F_GETFL);
      fcntl(fd, F_SETFL, flags | O_NONBLOCK);
      auto sock = std::make_unique<RelaySocket>();
      sock->id = id;
      sock->page = webkit_web_page_get_id(page);
      sock->fd = fd;
      sockets()[id] = std::move(sock);
      taken = true;
    } else if (fd >= 0) {
      ::close(fd);
    }
  }
  webkit_user_message_send_reply(message, webkit_user_message_new(kSocketMessage, g_variant_new_boolean(taken)));
  // A connection the PACS opened towards a listener of the page: the page
  // learns of it, and starts it, before any of its bytes.
  if (taken && listener) tell_accepted(webkit_web_page_get_id(page), listener, id);
  return TRUE;
}

void drop_page_sockets(guint64 page_id) {
  auto context = contexts().find(page_id);
  if (context != contexts().end()) {
    g_object_unref(context->second);
    contexts().erase(context);
  }
  std::vector<std::uint32_t> ids;
  for (const auto& [id, sock] : sockets())
    if (sock->page == page_id) ids.push_back(id);
  for (std::uint32_t id : ids) finish(id, false);
}

void set_socket_relay_extension(WebKitWebExtension* extension) { the_extension() = extension; }

}  // namespace orvel
