/*
 * Pushes scripts from three threads at once through a ScriptQueue that drains on FakeMainLoop's
 * thread, then reads the fake shell's log to see that each window got its scripts in order.
 */
#include "native/script_queue.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <map>
#include <thread>

#include "main/fake_window_shell_test.h"

namespace orvel {
namespace {

// A main loop of its own: runs posted work in post order on one thread.
class FakeMainLoop {
 public:
  // thread_ is the last member, so the mutex, condition and queue exist before run() uses them.
  FakeMainLoop() : thread_([this] { run(); }) {}
  ~FakeMainLoop() {
    // An empty function is the signal to end; work posted earlier still runs first.
    post({});
    thread_.join();
  }
  void post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    work_.push_back(std::move(work));
    wake_.notify_one();
  }

 private:
  void run() {
    while (true) {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return !work_.empty(); });
      auto work = std::move(work_.front());
      work_.pop_front();
      // Unlocked before the work runs, so that work may post again.
      lock.unlock();
      if (!work) return;
      work();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> work_;
  std::thread thread_;
};

TEST(ScriptQueue, KeepsTheOrderOfEachThreadsScriptsAndSkipsMissingWindows) {
  FakeShell shell;
  shell.windows["main"] = {};
  shell.windows["viewer1"] = {};
  {
    FakeMainLoop loop;
    // Declared after the loop and therefore destroyed first, once the marker below has shown that
    // no drain is pending.
    ScriptQueue queue(shell, [&loop](std::function<void()> work) { loop.post(std::move(work)); });
    std::vector<std::thread> senders;
    for (std::string label : {"main", "viewer1", "closed"})
      senders.emplace_back([&queue, label] {
        for (int i = 0; i < 2000; ++i) queue.push(label, std::to_string(i));
      });
    for (auto& t : senders) t.join();
    // Every drain was posted before the senders ended, so before this marker.
    std::promise<void> done;
    loop.post([&] { done.set_value(); });
    done.get_future().wait();
  }
  std::map<std::string, int> next;
  for (const std::string& line : shell.log) {
    // The label starts at offset 5 of a log line and ends at the next blank; the script follows.
    auto space = line.find(' ', 5);
    std::string label = line.substr(5, space - 5);
    std::string script = line.substr(space + 1);
    EXPECT_NE(label, "closed");
    // The counter starts at 0 for each label, so a lost, repeated or swapped script breaks the
    // match.
    EXPECT_EQ(std::stoi(script), next[label]++) << line;
  }
  EXPECT_EQ(next["main"], 2000);
  EXPECT_EQ(next["viewer1"], 2000);
}

}  // namespace
}  // namespace orvel
