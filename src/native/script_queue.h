#pragma once
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "main/windows.h"

namespace orvel {

// Runs work on the main thread; the program's posts to the GLib loop.
using MainThreadPoster = std::function<void(std::function<void()>)>;

// Carries scripts from any thread to windows, evaluated on the main thread in
// the order they were pushed: a socket's events reach its page in order.
class ScriptQueue {
 public:
  ScriptQueue(WindowShell& shell, MainThreadPoster post);
  ScriptQueue(const ScriptQueue&) = delete;
  ScriptQueue& operator=(const ScriptQueue&) = delete;

  // Any thread. A window that does not exist when its turn comes gets nothing.
  // `done`, when given, runs once the page has evaluated the script (or at
  // once when there is no window): socket readers pace themselves by it.
  void push(std::string label, std::string script, std::function<void()> done = {});

 private:
  struct Item {
    std::string label;
    std::string script;
    std::function<void()> done;
  };
  void drain();

  WindowShell& shell_;
  MainThreadPoster post_;
  std::mutex mutex_;
  std::deque<Item> items_;
  bool drain_posted_ = false;
};

}  // namespace orvel
