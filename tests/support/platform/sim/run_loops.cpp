/*
 * Runs queued deliveries on the thread that calls in, using the queue the shared State keeps for
 * that thread. Both public calls loop over run_one and sleep on the condition variable when it
 * finds nothing to run. The mutex guards the queues but is released during a callback, so
 * callbacks may use the simulation themselves.
 */
#include "support/platform/sim/run_loops.hpp"

#include <chrono>
#include <exception>

#include "log/log.hpp"
#include "log/targets.hpp"

namespace tessmar::platform::sim {

namespace {

// A source counts only while it is still registered and attached to this thread's loop; whether a
// tap is enabled plays no part.
bool source_valid(const State& s, std::uint64_t source, std::thread::id thread) {
  if (auto it = s.observers.find(source); it != s.observers.end()) return it->second.loop == thread;
  if (auto it = s.taps.find(source); it != s.taps.end()) return it->second.loop == thread;
  return false;
}

// Runs the first valid delivery of the calling thread's queue; the lock is
// released while it runs. False when the queue holds none.
bool run_one(State& s, std::unique_lock<std::mutex>& lock, std::thread::id thread) {
  auto& loop = s.loops[thread];
  while (!loop.queue.empty()) {
    Delivery d = std::move(loop.queue.front());
    loop.queue.pop_front();
    // The source may have gone since queueing, so its stale delivery is dropped.
    if (!source_valid(s, d.source, thread)) continue;
    // Set before unlocking, or settle() could see an empty queue while the callback still runs.
    loop.busy = true;
    lock.unlock();
    try {
      d.run();
    } catch (const std::exception& e) {
      log::error(log::targets::kSim, "run-loop callback failed: {}", e.what());
    } catch (...) {
      log::error(log::targets::kSim, "run-loop callback failed: unknown exception");
    }
    // Destroys the callback's captures while the mutex is free, in case their destructors need it.
    d = Delivery{};
    lock.lock();
    s.loops[thread].busy = false;
    s.cv.notify_all();
    return true;
  }
  s.cv.notify_all();  // the queue may have emptied: wake settle()
  return false;
}

}  // namespace

RunLoopResult SimRunLoops::run_current_for(double seconds) {
  auto& s = *state_;
  const auto thread = std::this_thread::get_id();
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             std::chrono::duration<double>(seconds > 0 ? seconds : 0));
  std::unique_lock lock(s.m);
  while (true) {
    if (s.shut_down) return RunLoopResult::Finished;
    // Tried before the deadline check, so a call with 0 seconds still handles one waiting
    // delivery.
    if (run_one(s, lock, thread)) return RunLoopResult::HandledSource;
    if (std::chrono::steady_clock::now() >= deadline) return RunLoopResult::TimedOut;
    s.cv.wait_until(lock, deadline);
  }
}

void SimRunLoops::run_current() {
  auto& s = *state_;
  const auto thread = std::this_thread::get_id();
  std::unique_lock lock(s.m);
  while (!s.shut_down) {
    if (run_one(s, lock, thread)) continue;
    s.cv.wait(lock);
  }
}

}  // namespace tessmar::platform::sim
