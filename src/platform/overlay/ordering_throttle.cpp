/*
 * Supplies the replaceable clock and the two shared throttles that limit repeated ordering
 * messages.
 */
#include "platform/overlay/ordering_throttle.hpp"

#include <utility>

namespace tessmar::platform::overlay {

namespace {

std::mutex& clock_mutex() {
  static std::mutex m;
  return m;
}

MonotonicNow& clock_slot() {
  static MonotonicNow now;
  return now;
}

}  // namespace

MonotonicInstant monotonic_now() {
  MonotonicNow now;
  {
    std::lock_guard lock(clock_mutex());
    // Copied under the lock but called after it is released, so a clock function may itself call
    // set_monotonic_clock without deadlock.
    now = clock_slot();
  }
  return now ? now() : std::chrono::steady_clock::now();
}

void set_monotonic_clock(MonotonicNow now) {
  std::lock_guard lock(clock_mutex());
  clock_slot() = std::move(now);
}

bool OnceASecond::run_if_due(const std::function<void()>& action) {
  std::lock_guard lock(mutex_);
  const auto now = monotonic_now();
  if (last_ && now - *last_ < std::chrono::seconds(1)) return false;
  // Runs with the mutex held, so the action must not use this same throttle. If it throws, no time
  // is recorded and the next call is due again.
  action();
  last_ = now;
  return true;
}

void OnceASecond::reset() {
  std::lock_guard lock(mutex_);
  last_.reset();
}

OnceASecond& last_inconclusive() {
  static OnceASecond throttle;
  return throttle;
}

OnceASecond& last_warn() {
  static OnceASecond throttle;
  return throttle;
}

void reset_ordering_throttles() {
  last_inconclusive().reset();
  last_warn().reset();
}

}  // namespace tessmar::platform::overlay
