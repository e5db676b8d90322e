#pragma once
// Where the engine reads the time: an instant together with its local
// wall-clock reading. Injected, so tests can set the time (also backwards; see
// tests/support/fake_clock.hpp).

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

namespace tessmar::core::clock {

using Instant = std::chrono::system_clock::time_point;

// One reading of the clock: the instant and the local broken-down time of it.
struct LocalDateTime {
  Instant instant{};
  std::tm local{};

  // The local time formatted with a strftime pattern ("%H:%M", "%Y-%m-%d %H:%M").
  std::string format(const char* pattern) const;
};

// The instant plus a number of minutes, held at the largest representable
// instant instead of overflowing.
Instant add_minutes_saturating(Instant from, std::uint64_t minutes);

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalDateTime now() const = 0;
};

// The system clock, read in the system time zone (localtime_r).
class SystemClock final : public Clock {
 public:
  LocalDateTime now() const override;
};

}  // namespace tessmar::core::clock
