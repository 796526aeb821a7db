#pragma once

namespace orvel {

// Chooses how the web views paint, before the first one starts: on a machine
// without a GPU render node, on the CPU and without compositing layers through
// GL. Leaves a choice made in the environment alone.
void choose_painting();

// Opens GTK's display, as gtk_init_check. Where the web views paint on the
// CPU, GDK does not probe GL for its windows' visuals first.
bool open_display(int* argc, char*** argv);

}  // namespace orvel
