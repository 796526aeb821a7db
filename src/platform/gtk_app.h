#pragma once

namespace orvel {

// Runs the program: single instance per user (a later launch hands its
// arguments and folder to the running one and ends with 0), then the event
// loop until the last window closes. Returns the exit status.
int app_main(int argc, char** argv);

}  // namespace orvel
