/*
 * Holds posted tasks in a queue and delayed ones in a timer list until a caller drains them, with
 * a clock that moves in advance() alone. One mutex guards the queue, timers, clock and stop flag;
 * the main thread id is atomic, so is_main_thread() needs no lock. Tasks run with the mutex
 * released and may therefore post, stop the loop or read the clock.
 */
#include "support/platform/sim/manual_loop.hpp"

#include <algorithm>
#include <utility>

#include "platform/task_guard.hpp"

namespace tessmar::platform::sim {

ManualLoop::ManualLoop() : main_thread_(std::this_thread::get_id()) {}

ManualLoop::~ManualLoop() { stop(); }

bool ManualLoop::post(Task task) {
  std::lock_guard lock(mutex_);
  if (stopped_) return false;
  queue_.push_back(std::move(task));
  return true;
}

bool ManualLoop::post_after(std::chrono::milliseconds delay, Task task) {
  std::lock_guard lock(mutex_);
  if (stopped_) return false;
  // Even a delay of 0 waits for advance(), since run_pending() does not look at timers.
  if (delay < std::chrono::milliseconds(0)) delay = std::chrono::milliseconds(0);
  timers_.push_back(Timer{now_ + delay, next_seq_++, std::move(task)});
  return true;
}

bool ManualLoop::is_main_thread() const { return main_thread_.load() == std::this_thread::get_id(); }

void ManualLoop::claim_main_thread() { main_thread_.store(std::this_thread::get_id()); }

// Enters and returns with the lock held but lets go of it around the task, so callers must read
// shared state afresh afterwards.
bool ManualLoop::run_one_locked(std::unique_lock<std::mutex>& lock) {
  if (stopped_ || queue_.empty()) return false;
  Task task = std::move(queue_.front());
  queue_.pop_front();
  lock.unlock();
  run_task_guarded(task);
  task = nullptr;  // destroy captured state outside the lock too
  lock.lock();
  return true;
}

std::size_t ManualLoop::run_pending() {
  claim_main_thread();
  std::unique_lock lock(mutex_);
  std::size_t ran = 0;
  while (run_one_locked(lock)) ++ran;
  return ran;
}

void ManualLoop::advance(std::chrono::milliseconds by) {
  claim_main_thread();
  // Must come before the lock below, because run_pending() takes the same mutex.
  run_pending();
  std::unique_lock lock(mutex_);
  if (by < std::chrono::milliseconds(0)) by = std::chrono::milliseconds(0);
  const auto target = now_ + by;
  while (!stopped_) {
    auto next = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
      return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    if (next == timers_.end() || next->due > target) break;
    Task task = std::move(next->task);
    now_ = std::max(now_, next->due);
    timers_.erase(next);
    lock.unlock();
    run_task_guarded(task);
    task = nullptr;
    lock.lock();
    while (run_one_locked(lock)) {
    }
  }
  // A task may call advance() itself: if one run at 50 steps by 100, the clock is at 150 while the
  // outer target may be 100, and max keeps 150.
  if (!stopped_) now_ = std::max(now_, target);
}

std::chrono::milliseconds ManualLoop::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void ManualLoop::stop() {
  // Declared outside the inner block to outlive the lock: a captured object whose destructor posts
  // would otherwise lock the mutex twice.
  std::deque<Task> dropped;
  std::vector<Timer> dropped_timers;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    dropped.swap(queue_);
    dropped_timers.swap(timers_);
  }
  // The dropped tasks are destroyed here, outside the lock.
}

bool ManualLoop::stopped() const {
  std::lock_guard lock(mutex_);
  return stopped_;
}

std::size_t ManualLoop::pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

std::size_t ManualLoop::pending_timers() const {
  std::lock_guard lock(mutex_);
  return timers_.size();
}

}  // namespace tessmar::platform::sim
