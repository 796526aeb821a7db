#pragma once

namespace orvel {

// Chooses how the web views paint, before the first one starts: on a machine
// without a GPU render node, on the CPU and without compositing layers through
// GL. Leaves a choice made in the environment alone.
void choose_painting();

}  // namespace orvel
