/*
 * Collects scripts from several threads and evaluates them in one posted drain, so a burst of
 * pushes costs one post.
 */
#include "native/script_queue.h"

#include <utility>

namespace orvel {

ScriptQueue::ScriptQueue(WindowShell& shell, MainThreadPoster post) : shell_(shell), post_(std::move(post)) {}

void ScriptQueue::push(std::string label, std::string script, std::function<void()> done) {
  bool post_drain = false;
  {
    std::lock_guard lock(mutex_);
    items_.push_back({std::move(label), std::move(script), std::move(done)});
    // exchange returns the old flag: only the push that finds it false posts.
    post_drain = !std::exchange(drain_posted_, true);
  }
  if (post_drain) post_([this] { drain(); });
}

void ScriptQueue::drain() {
  std::deque<Item> items;
  {
    std::lock_guard lock(mutex_);
    // Taking the batch and clearing the flag under one lock means a later push posts a new drain.
    // Scripts then run unlocked, so `done` may push again.
    items.swap(items_);
    drain_posted_ = false;
  }
  for (Item& item : items) {
    if (!shell_.has_window(item.label)) {
      if (item.done) item.done();
    } else if (item.done) {
      shell_.evaluate_script_then(item.label, item.script, std::move(item.done));
    } else {
      shell_.evaluate_script(item.label, item.script);
    }
  }
}

}  // namespace orvel
