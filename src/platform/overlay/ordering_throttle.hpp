#pragma once
// The once-a-second throttles of the ordering messages. Process-wide: all
// overlays of all displays share them, so a persistent fault (an anchor on
// another space, checked on every focus snapshot) writes at most one line of
// each kind per second.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace tessmar::platform::overlay {

using MonotonicInstant = std::chrono::steady_clock::time_point;
using MonotonicNow = std::function<MonotonicInstant()>;

// The clock the throttles read; the steady clock unless a test replaced it.
MonotonicInstant monotonic_now();
// Replaces the clock (an empty function restores the steady clock).
void set_monotonic_clock(MonotonicNow now);

class OnceASecond {
 public:
  // Under the throttle's mutex: when nothing was recorded yet or at least one
  // whole second has passed since the recorded time, runs `action` and
  // records the current time. Answers whether it ran.
  bool run_if_due(const std::function<void()>& action);
  // Forgets the recorded time.
  void reset();

 private:
  std::mutex mutex_;
  std::optional<MonotonicInstant> last_;
};

// The last "sandwich check inconclusive" message of an ordering.
OnceASecond& last_inconclusive();
// The last "sandwich STILL broken after recovery" warning.
OnceASecond& last_warn();

// Forgets both recorded times (tests).
void reset_ordering_throttles();

}  // namespace tessmar::platform::overlay
