#pragma once
// The control of a detached background thread: a stop request it checks
// between its steps, and a way to learn that it has ended. The program never
// stops its focus threads; tests do, and wait for the end before tearing the
// desktop down.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

namespace tessmar::platform::focus {

class ThreadControl {
 public:
  // Asks the thread to end at its next check; wakes it from a wait.
  void request_stop();
  bool stop_requested() const;
  // Also run by request_stop (once, outside the lock): wakes a thread that
  // waits elsewhere than in wait_for_stop.
  void set_stop_hook(std::function<void()> hook);

  // Waits up to `timeout` for the stop request; true when it came.
  bool wait_for_stop(std::chrono::milliseconds timeout) const;

  // Called by the thread as its last step.
  void mark_ended();
  bool ended() const;
  // Waits up to `timeout` for the thread to end; true when it has.
  bool wait_ended(std::chrono::milliseconds timeout) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::function<void()> stop_hook_;
  bool stop_ = false;
  bool ended_ = false;
};

// Runs `body` on a detached thread named `name` and answers its control.
// What the body throws ends only that thread, with the ERROR line
// "{what} stopped: {error}"; the body's captures are gone before the control
// reads as ended. When the thread cannot be started the control reads as
// ended at once.
std::shared_ptr<ThreadControl> spawn_detached(const char* name, std::string_view what,
                                              std::function<void(ThreadControl&)> body);

}  // namespace tessmar::platform::focus
