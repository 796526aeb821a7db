// Loaded by WebKit into each web process: lets the application's own pages
// read the files the host handed to them straight from disk, and the host's
// long answers (the proxy's) from a socket of their own (answer_pipe_reader),
// without each byte crossing the custom scheme's IPC (which moves an answer
// in 8 KiB messages, a few times slower than the viewer reads a volume).
//
// What a page may read is decided by the host alone. It sends each page the
// token -> path pairs it handed over (kFilesMessage) before the page learns
// the tokens; the page passes only a token and a byte span, never a path.
// The reader exists only in the top frame of a page from the application's
// own origin: not in sub-frames (the sandboxed report and add-on frames), not
// in a page of another origin. The same object makes a new volume's memory
// ready for the page (prepare).
//
// The same pages also read and write the TCP sockets the host opened for
// them here, in their own process (socket_relay.h).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "webext/answer_pipe_reader.h"
#include "webext/file_span.h"
#include "webext/memory_range.h"
#include "webext/file_tokens_message.h"
#include "webext/socket_relay.h"

namespace orvel {
namespace {

constexpr const char* kAppOrigin = "orvelapp://localhost/";
constexpr const char* kReaderGlobal = "__orvelFiles";

WebKitWebExtension* the_extension = nullptr;

bool from_app_origin(const char* uri) {
  return uri && std::strncmp(uri, kAppOrigin, std::strlen(kAppOrigin)) == 0;
}

// Page id -> (token -> path). Web extensions run on the web process's main
// thread only, so no lock.
std::map<guint64, std::unordered_map<std::string, std::string>>& handed_over() {
  static std::map<guint64, std::unordered_map<std::string, std::string>> files;
  return files;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

JSCValue* fail(JSCContext* context, const char* message) {
  jsc_context_throw(context, message);
  return jsc_value_new_undefined(context);
}

// An open handed-over file and the span of it asked for; none (the page's
// exception set) for an unknown token, a span outside the file, or a file
// that is not a regular file any more.
struct OpenSpan {
  std::unique_ptr<Fd> fd;
  FileSpan span;
};

std::optional<OpenSpan> open_span(JSCContext* context, const char* token, double offset, double length,
                                  gpointer page_id) {
  // The page may have gone elsewhere since the reader was made.
  WebKitWebPage* web_page = webkit_web_extension_get_page(the_extension, GPOINTER_TO_SIZE(page_id));
  if (!web_page || !from_app_origin(webkit_web_page_get_uri(web_page))) {
    jsc_context_throw(context, "not the application");
    return std::nullopt;
  }
  auto& pages = handed_over();
  auto page = pages.find(GPOINTER_TO_SIZE(page_id));
  const std::string* path = nullptr;
  if (token && page != pages.end()) {
    auto entry = page->second.find(token);
    if (entry != page->second.end()) path = &entry->second;
  }
  if (!path) {
    jsc_context_throw(context, "not a handed-over file");
    return std::nullopt;
  }
  // O_NONBLOCK: a FIFO put in the file's place would otherwise hang the page.
  auto fd = std::make_unique<Fd>(::open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat info {};
  if (fd->get() < 0 || ::fstat(fd->get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    jsc_context_throw(context, "file cannot be read");
    return std::nullopt;
  }
  auto span = file_span(offset, length, static_cast<std::uint64_t>(info.st_size));
  if (!span) {
    jsc_context_throw(context, "span outside the file");
    return std::nullopt;
  }
  return OpenSpan{std::move(fd), *span};
}

// Reads the whole span into `bytes`; false when the file cannot give all of it
// (vanished, shrunk).
bool read_span(const OpenSpan& open, char* bytes) {
  std::uint64_t done = 0;
  while (done < open.span.length) {
    ssize_t got = ::pread(open.fd->get(), bytes + done, open.span.length - done, static_cast<off_t>(open.span.offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::uint64_t>(got);
  }
  return true;
}

// read(token, offset, length): an ArrayBuffer of exactly those bytes; throws
// for an unknown token, a span outside the file, or a file that cannot be read
// in full (vanished, replaced by a folder, shrunk).
JSCValue* read_handed_over(const char* token, double offset, double length, gpointer page_id) {
  JSCContext* context = jsc_context_get_current();
  auto open = open_span(context, token, offset, length, page_id);
  if (!open) return jsc_value_new_undefined(context);
  // A typed array the engine allocates, so its collector counts these bytes.
  JSCValue* array = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, open->span.length);
  gsize capacity = 0;
  auto* bytes = static_cast<char*>(jsc_value_typed_array_get_data(array, &capacity));
  if (!read_span(*open, bytes)) {
    g_object_unref(array);
    return fail(context, "file cannot be read");
  }
  JSCValue* buffer = jsc_value_typed_array_get_buffer(array);
  g_object_unref(array);
  return buffer;
}

// readInto(token, offset, length, buffer): the same bytes written to the start
// of an ArrayBuffer the page lends (at least `length` long), which it may read
// into again and again: a volume's files are read into a few buffers instead of
// one new buffer each, which the engine would allocate, fill with zeros and
// collect. Answers the number of bytes; throws as read does, and for a buffer
// that is missing or too short (nothing is written then).
JSCValue* read_into_handed_over(const char* token, double offset, double length, JSCValue* target, gpointer page_id) {
  JSCContext* context = jsc_context_get_current();
  if (!target || !jsc_value_is_array_buffer(target)) return fail(context, "not a buffer");
  auto open = open_span(context, token, offset, length, page_id);
  if (!open) return jsc_value_new_undefined(context);
  gsize capacity = 0;
  auto* bytes = static_cast<char*>(jsc_value_array_buffer_get_data(target, &capacity));
  if (capacity < open->span.length || (!bytes && open->span.length)) return fail(context, "buffer too short");
  if (!read_span(*open, bytes)) return fail(context, "file cannot be read");
  return jsc_value_new_number(context, static_cast<double>(open->span.length));
}

// prepare(memory, order): a new volume's memory (an ArrayBuffer, or a typed
// array: a volume's voxels in a WebAssembly memory, whose buffer the engine
// does not hand out), made ready before the page stores slices into it. The
// system is asked to back it with large pages where it allows them on request,
// and a thread of its own faults its pages in (touch_pages), so the page's
// thread stores into memory that is already there (measured in the program's
// web view, a 157 MB volume faulted in slice by slice: 0.5-1.3 s of the page's
// thread). `order`, when given, is a Float64Array of [offset, length] byte
// spans of the memory in the order the page will store them (the slices shown
// first): the thread makes those ready first, then the rest. Its bytes are not
// changed. The thread keeps the value, and so its memory, until it is done; a
// volume the page lets go of meanwhile is freed once the thread has ended. The
// page must not transfer a buffer it asked to prepare. Small buffers are left
// alone.
constexpr gsize kPrepareAbove = 8u << 20;

gboolean let_go_of_value(gpointer value) {
  g_object_unref(value);
  return G_SOURCE_REMOVE;
}

std::vector<std::pair<double, double>> spans_of(JSCValue* order) {
  std::vector<std::pair<double, double>> spans;
  if (!order || !jsc_value_is_typed_array(order) || jsc_value_typed_array_get_type(order) != JSC_TYPED_ARRAY_FLOAT64)
    return spans;
  gsize count = 0;
  const auto* values = static_cast<const double*>(jsc_value_typed_array_get_data(order, &count));
  if (!values) return spans;
  for (gsize i = 0; i + 1 < count; i += 2) spans.emplace_back(values[i], values[i + 1]);
  return spans;
}

JSCValue* prepare_memory(JSCValue* target, JSCValue* order, gpointer) {
  JSCContext* context = jsc_context_get_current();
  gsize size = 0;
  void* data = nullptr;
  if (target && jsc_value_is_array_buffer(target)) {
    data = jsc_value_array_buffer_get_data(target, &size);
  } else if (target && jsc_value_is_typed_array(target)) {
    data = jsc_value_typed_array_get_data(target, nullptr);
    size = jsc_value_typed_array_get_size(target);
  } else {
    return fail(context, "not a buffer");
  }
  long page = ::sysconf(_SC_PAGESIZE);
  auto range = data && size > kPrepareAbove && page > 0
                   ? whole_pages(reinterpret_cast<std::uintptr_t>(data), size, static_cast<std::size_t>(page))
                   : std::nullopt;
  if (range) {
    ::madvise(reinterpret_cast<void*>(range->start), range->length, MADV_HUGEPAGE);
    // Kept while the thread works, and let go of here, on the page's thread: the only one
    // that may touch the page's values.
    g_object_ref(target);
    std::thread([spans = preparation_order(*range, reinterpret_cast<std::uintptr_t>(data), spans_of(order),
                                           static_cast<std::size_t>(page)),
                 page = static_cast<std::size_t>(page), target] {
      for (const MemoryRange& span : spans) touch_pages(span, page);
      g_idle_add(let_go_of_value, target);
    }).detach();
  }
  return jsc_value_new_undefined(context);
}

void add_reader(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  // A new document: the sockets and answer pipes of the one before end with it.
  drop_page_sockets(webkit_web_page_get_id(page));
  drop_answer_pipes(webkit_web_page_get_id(page));
  if (!from_app_origin(webkit_frame_get_uri(frame))) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* read = jsc_value_new_function(context, "read", G_CALLBACK(read_handed_over),
                                          GSIZE_TO_POINTER(webkit_web_page_get_id(page)), nullptr, JSC_TYPE_VALUE, 3,
                                          G_TYPE_STRING, G_TYPE_DOUBLE, G_TYPE_DOUBLE);
  JSCValue* read_into = jsc_value_new_function(context, "readInto", G_CALLBACK(read_into_handed_over),
                                               GSIZE_TO_POINTER(webkit_web_page_get_id(page)), nullptr, JSC_TYPE_VALUE,
                                               4, G_TYPE_STRING, G_TYPE_DOUBLE, G_TYPE_DOUBLE, JSC_TYPE_VALUE);
  JSCValue* prepare = jsc_value_new_function(context, "prepare", G_CALLBACK(prepare_memory), nullptr, nullptr,
                                             JSC_TYPE_VALUE, 2, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  JSCValue* reader = jsc_value_new_object(context, nullptr, nullptr);
  jsc_value_object_define_property_data(reader, "read", JSC_VALUE_PROPERTY_ENUMERABLE, read);
  jsc_value_object_define_property_data(reader, "readInto", JSC_VALUE_PROPERTY_ENUMERABLE, read_into);
  jsc_value_object_define_property_data(reader, "prepare", JSC_VALUE_PROPERTY_ENUMERABLE, prepare);
  JSCValue* global = jsc_context_get_global_object(context);
  jsc_value_object_define_property_data(global, kReaderGlobal, JSC_VALUE_PROPERTY_CONFIGURABLE, reader);
  add_answer_pipe_reader(context, global, webkit_web_page_get_id(page));
  g_object_unref(global);
  g_object_unref(reader);
  g_object_unref(read);
  g_object_unref(read_into);
  g_object_unref(prepare);
  add_socket_relay(context, page);
  g_object_unref(context);
}

gboolean take_files(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (std::strcmp(webkit_user_message_get_name(message), kFilesMessage) != 0) return FALSE;
  GVariant* files = webkit_user_message_get_parameters(message);
  if (files && g_variant_is_of_type(files, G_VARIANT_TYPE(kFilesMessageType))) {
    auto& tokens = handed_over()[webkit_web_page_get_id(page)];
    GVariantIter iter;
    g_variant_iter_init(&iter, files);
    const char* token = nullptr;
    const char* path = nullptr;
    while (g_variant_iter_next(&iter, "(&s&s)", &token, &path)) tokens.insert_or_assign(token, path);
  }
  // The host hands the tokens to the page only once this reply is back.
  webkit_user_message_send_reply(message, webkit_user_message_new(kFilesMessage, nullptr));
  return TRUE;
}

void forget_page(gpointer page_id, GObject*) {
  handed_over().erase(GPOINTER_TO_SIZE(page_id));
  drop_page_sockets(GPOINTER_TO_SIZE(page_id));
  drop_answer_pipes(GPOINTER_TO_SIZE(page_id));
}

void watch_page(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(take_files), nullptr);
  g_signal_connect(page, "user-message-received", G_CALLBACK(take_socket), nullptr);
  watch_answer_pipes(page);
  g_object_weak_ref(G_OBJECT(page), forget_page, GSIZE_TO_POINTER(webkit_web_page_get_id(page)));
}

}  // namespace
}  // namespace orvel

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  orvel::the_extension = extension;
  orvel::set_socket_relay_extension(extension);
  g_signal_connect(extension, "page-created", G_CALLBACK(orvel::watch_page), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(orvel::add_reader),
                   nullptr);
}
