#include "native/eval_in_window.h"

#include "native/script_queue.h"
#include "platform/main_thread.h"

namespace orvel {

void eval_in_window(WindowShell& shell, std::string label, std::string script) {
  // One shell per process; the queue lives as long as the process.
  static ScriptQueue* queue = new ScriptQueue(shell, [](std::function<void()> work) { post_to_main(std::move(work)); });
  queue->push(std::move(label), std::move(script));
}

}  // namespace orvel
