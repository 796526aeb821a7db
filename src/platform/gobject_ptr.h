#pragma once
#include <glib-object.h>

#include <memory>

namespace orvel {

template <auto Fn>
struct Deleter {
  void operator()(auto* p) const { Fn(p); }
};

// Owning pointers for GLib resources. Floating references must be sunk
// (g_object_ref_sink) before they are adopted.
template <class T>
using GObjectPtr = std::unique_ptr<T, Deleter<g_object_unref>>;
using GErrorPtr = std::unique_ptr<GError, Deleter<g_error_free>>;
using GCharPtr = std::unique_ptr<char, Deleter<g_free>>;
using GStrvPtr = std::unique_ptr<char*, Deleter<g_strfreev>>;
using GBytesPtr = std::unique_ptr<GBytes, Deleter<g_bytes_unref>>;

// Adopts a new reference to `object`.
template <class T>
GObjectPtr<T> ref_object(T* object) {
  return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

}  // namespace orvel
