#include "platform/painting.h"

#include <glib.h>

#include <string_view>

namespace orvel {
namespace {

constexpr const char* kCpuPainting = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

bool has_gpu_render_node() {
  GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
  if (!dir) return false;
  bool found = false;
  while (const char* name = g_dir_read_name(dir))
    if (std::string_view(name).starts_with("renderD")) found = true;
  g_dir_close(dir);
  return found;
}

}  // namespace

// Without a render node, GL is Mesa's software rasteriser, and the web view's
// GPU painting rasterises every tile through emulated GL: under Xvfb that held
// the start screen's first paint back by about a second after the page had
// loaded. Painting on the CPU directly takes a few tens of milliseconds there.
// WebGL is unaffected: it keeps its own GL context either way.
void choose_painting() {
  if (g_getenv(kCpuPainting) || has_gpu_render_node()) return;
  g_setenv(kCpuPainting, "1", FALSE);  // the web processes inherit it
}

}  // namespace orvel
