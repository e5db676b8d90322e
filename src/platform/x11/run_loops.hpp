#pragma once
// Per-thread run loops: a thread's loop waits (poll with a timeout) on the
// connections of the event sources added from that thread, the accessibility
// observers and the modifier tap, and runs their callbacks on it.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/run_loops.hpp"

namespace tessmar::platform::x11 {

// Something a run loop waits on: one X connection with the events it wants.
class EventSource {
 public:
  virtual ~EventSource() = default;
  // The file descriptor to wait on; -1 when there is none (any more).
  virtual int fd() const = 0;
  // Handles the events already received and those readable now, without
  // blocking; answers how many callbacks ran. Must not throw.
  virtual int dispatch() = 0;
  // When the source wants dispatch() called though its connection stays
  // quiet (work it put off); none by default.
  virtual std::optional<std::chrono::steady_clock::time_point> due() const { return std::nullopt; }
};

class X11RunLoops final : public RunLoops {
 public:
  X11RunLoops();
  ~X11RunLoops() override;
  X11RunLoops(const X11RunLoops&) = delete;
  X11RunLoops& operator=(const X11RunLoops&) = delete;

  // Handles what the calling thread's sources have queued; when nothing was
  // handled, waits for their connections for at most `seconds` and returns
  // as soon as a callback ran. A thread without sources just waits.
  RunLoopResult run_current_for(double seconds) override;
  // Runs the calling thread's loop until shutdown().
  void run_current() override;
  void wake(std::thread::id thread) override;

  // Adds a source to the calling thread's loop.
  void add_source(std::shared_ptr<EventSource> source);
  // Takes a source off the loop it was added to; no callback of it runs in
  // that loop afterwards.
  void remove_source(const EventSource* source);

  // Ends every run loop: run_current returns and run_current_for answers
  // Finished from now on.
  void shutdown();
  bool is_shut_down() const { return shut_down_.load(); }

 private:
  std::vector<std::shared_ptr<EventSource>> current_sources() const;
  // The calling thread's wake-up, which remove_source signals from other threads.
  int thread_wake_fd();
  // Whether wake() was called for the calling thread since; clears it.
  bool take_woken();

  mutable std::mutex mutex_;
  std::unordered_map<std::thread::id, std::vector<std::shared_ptr<EventSource>>> sources_;
  std::unordered_map<std::thread::id, int> thread_wakes_;
  std::unordered_set<std::thread::id> woken_;  // by wake()
  std::atomic<bool> shut_down_{false};
  int wake_fd_ = -1;
};

}  // namespace tessmar::platform::x11
