#include "platform/painting.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <string_view>

namespace orvel {
namespace {

constexpr const char* kCpuPainting = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
constexpr const char* kNoCompositing = "WEBKIT_DISABLE_COMPOSITING_MODE";
constexpr const char* kGdkGl = "GDK_GL";

bool cpu_painting = false;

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
// Compositing the page's layers through that GL costs every frame too, on
// processors the page needs: on two of them a steady window drag over three MPR
// windows showed a change every 58 ms instead of every 30 ms (on eight idle
// ones the two are even), and the 3D view's frames are no faster with it.
// WebGL is unaffected: it keeps its own GL context either way. A choice made in
// the environment is left alone.
void choose_painting() {
  if (has_gpu_render_node()) return;
  // The web processes inherit both.
  g_setenv(kCpuPainting, "1", FALSE);
  g_setenv(kNoCompositing, "1", FALSE);
  // Unless the environment chose compositing after all (it may draw through GDK's GL).
  cpu_painting = std::string_view(g_getenv(kNoCompositing)) == "1";
}

// Opening an X display, GDK probes GL to pick visuals its windows could draw
// with GL; without a render node that loads Mesa's software rasteriser (LLVM),
// about 100 ms before the program can start its first web process. When the
// web views paint on the CPU nothing in the program's windows draws with GL,
// and the default visual shows the same pixels, so the program's own GDK skips
// the probe; the web view's GL set-up, which loads the same rasteriser, then
// runs once the web process has been started. The web processes keep GDK's
// defaults, and so does a choice made in the environment.
bool open_display(int* argc, char*** argv) {
  const bool skip_probe = cpu_painting && !g_getenv(kGdkGl);
  if (skip_probe) g_setenv(kGdkGl, "disable", TRUE);
  const bool opened = gtk_init_check(argc, argv);
  if (skip_probe) g_unsetenv(kGdkGl);
  return opened;
}

}  // namespace orvel
