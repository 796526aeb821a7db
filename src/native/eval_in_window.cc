#include "native/eval_in_window.h"

#include "native/script_queue.h"
#include "platform/main_thread.h"

namespace orvel {

namespace {

// One shell per process; the queue lives as long as the process.
ScriptQueue& queue_for(WindowShell& shell) {
  static ScriptQueue* queue = new ScriptQueue(shell, [](std::function<void()> work) { post_to_main(std::move(work)); });
  return *queue;
}

}  // namespace

void eval_in_window(WindowShell& shell, std::string label, std::string script) {
  queue_for(shell).push(std::move(label), std::move(script));
}

void eval_in_window_then(WindowShell& shell, std::string label, std::string script, std::function<void()> done) {
  queue_for(shell).push(std::move(label), std::move(script), std::move(done));
}

}  // namespace orvel
