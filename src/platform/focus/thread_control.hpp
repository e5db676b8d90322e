#pragma once
// The control of a detached background thread: a stop request it checks
// between its steps, and a way to learn that it has ended. The program never
// stops its focus threads; tests do, and wait for the end before tearing the
// desktop down.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tessmar::platform::focus {

class ThreadControl {
 public:
  // Asks the thread to end at its next check; wakes it from a wait.
  void request_stop();
  bool stop_requested() const;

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
  bool stop_ = false;
  bool ended_ = false;
};

}  // namespace tessmar::platform::focus
