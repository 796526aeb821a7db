#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace orvel {

// Runs `work` on a new thread with the given stack size and waits for it.
// Returns the system's error text when the thread cannot be created.
std::optional<std::string> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work);

}  // namespace orvel
