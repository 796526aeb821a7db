/*
 * Wraps a ByteSource in a GObject input stream class, so that GIO code can pull its bytes.
 * byte_source_stream_new gives the stream a share of the source. Reads go to that source until
 * close or finalize gives the share up; without a source a read reports the end of the data.
 */
#include "platform/byte_source_stream.h"

#include <limits>
#include <new>

namespace orvel {
namespace {

struct OrvelByteStream {
  GInputStream parent;
  // GObject hands out zeroed memory and runs no C++ constructors, so the shared_ptr sits behind a
  // pointer made with new.
  std::shared_ptr<ByteSource>* source;  // owned; dropped on close or finalize
};
struct OrvelByteStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(OrvelByteStream, orvel_byte_stream, G_TYPE_INPUT_STREAM)

gssize byte_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError** error) {
  auto* self = reinterpret_cast<OrvelByteStream*>(stream);
  if (!self->source) return 0;
  // The count is unsigned but the result is signed, so the request is capped at what gssize can
  // return.
  std::size_t size = std::min<gsize>(count, std::numeric_limits<gssize>::max());
  std::ptrdiff_t got = (*self->source)->read(static_cast<char*>(buffer), size);
  if (got < 0) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, "The server's answer broke off.");
    return -1;
  }
  return got;
}

// Can run on close and again on finalize; the null left behind makes the second call do nothing.
void drop_source(OrvelByteStream* self) {
  delete self->source;
  self->source = nullptr;
}

gboolean byte_stream_close(GInputStream* stream, GCancellable*, GError**) {
  drop_source(reinterpret_cast<OrvelByteStream*>(stream));
  return TRUE;
}

void byte_stream_finalize(GObject* object) {
  drop_source(reinterpret_cast<OrvelByteStream*>(object));
  G_OBJECT_CLASS(orvel_byte_stream_parent_class)->finalize(object);
}

void orvel_byte_stream_class_init(OrvelByteStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = byte_stream_finalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = byte_stream_read;
  G_INPUT_STREAM_CLASS(klass)->close_fn = byte_stream_close;
}

void orvel_byte_stream_init(OrvelByteStream* self) { self->source = nullptr; }

}  // namespace

GInputStream* byte_source_stream_new(std::shared_ptr<ByteSource> source) {
  auto* self = static_cast<OrvelByteStream*>(g_object_new(orvel_byte_stream_get_type(), nullptr));
  self->source = new std::shared_ptr<ByteSource>(std::move(source));
  return G_INPUT_STREAM(self);
}

}  // namespace orvel
