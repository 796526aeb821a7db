/*
 * Queues work as a one-shot GLib source; the function lives on the heap until the destroy notify
 * frees it.
 */
#include "platform/main_thread.h"

#include <glib.h>

namespace orvel {
namespace {

gboolean run_once(gpointer data) noexcept {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void destroy(gpointer data) noexcept { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void post_to_main(std::function<void()> work) {
  // Default priority runs this ahead of ordinary idle work.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_once, new std::function<void()>(std::move(work)), destroy);
}

}  // namespace orvel
