#pragma once
#include <functional>

namespace orvel {

// Runs `work` on the main thread's event loop; callable from any thread.
void post_to_main(std::function<void()> work);

}  // namespace orvel
