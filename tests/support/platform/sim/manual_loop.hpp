#pragma once
// A main-thread loop driven by hand, for unit tests: nothing runs until the
// test calls run_pending() or advance(), and time is a virtual clock.

#include "platform/main_loop.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace tessmar::platform::sim {

class ManualLoop final : public MainLoop {
 public:
  // The constructing thread is the main thread until another thread calls
  // run_pending() or advance().
  ManualLoop();
  // Drops the tasks and timers still queued first, while the loop is whole
  // (what they hold may ask the loop which thread it is on).
  ~ManualLoop() override;
  ManualLoop(const ManualLoop&) = delete;
  ManualLoop& operator=(const ManualLoop&) = delete;

  bool post(Task task) override;
  bool post_after(std::chrono::milliseconds delay, Task task) override;
  bool is_main_thread() const override;

  // Runs queued tasks in FIFO order on the calling thread (which becomes the
  // main thread), including tasks posted by those tasks, until the queue is
  // empty or the loop is stopped. Returns how many tasks ran.
  std::size_t run_pending();

  // Moves the virtual clock forward by `by`: first runs the pending tasks,
  // then, for every timer due by the new time in order of due time (ties in
  // the order they were set), sets the clock to its due time, runs it and
  // runs the tasks it posted. Timers set by those tasks fire too when they
  // fall due within the same step. The clock ends at now() + by.
  void advance(std::chrono::milliseconds by);

  // Virtual time elapsed since construction.
  std::chrono::milliseconds now() const;

  // Stops the loop: queued tasks and timers are dropped, later posts fail.
  void stop();
  bool stopped() const;

  // Queued tasks not yet run, and timers not yet fired.
  std::size_t pending() const;
  std::size_t pending_timers() const;

 private:
  struct Timer {
    std::chrono::milliseconds due;
    std::uint64_t seq;
    Task task;
  };

  void claim_main_thread();
  bool run_one_locked(std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::deque<Task> queue_;
  std::vector<Timer> timers_;
  std::uint64_t next_seq_ = 0;
  std::chrono::milliseconds now_{0};
  bool stopped_ = false;
  std::atomic<std::thread::id> main_thread_;
};

}  // namespace tessmar::platform::sim
