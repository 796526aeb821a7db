/*
 * Runs one callable on a pthread with a stack size the caller picks and blocks until it ends. The
 * work is passed by address, not copied, which holds because the join comes before the return.
 */
#include "platform/big_stack_thread.h"

#include <pthread.h>

#include <cstring>

namespace orvel {
namespace {

// An exception that leaves the work ends the program, since this is noexcept.
void* run_work(void* arg) noexcept {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}

}  // namespace

// std::thread cannot choose its stack size, hence pthreads.
std::optional<std::string> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work) {
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) return std::string(std::strerror(rc));
  // A refused size, such as one below PTHREAD_STACK_MIN, skips the creation and comes back as
  // error text.
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, run_work, const_cast<std::function<void()>*>(&work));
  pthread_attr_destroy(&attr);
  if (rc != 0) return std::string(std::strerror(rc));
  pthread_join(thread, nullptr);
  return std::nullopt;
}

}  // namespace orvel
