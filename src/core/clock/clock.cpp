/*
 * Formats local times, adds minutes without overflow and reads the system clock.
 */
#include "core/clock/clock.hpp"

#include <array>
#include <limits>

namespace tessmar::core::clock {

std::string LocalDateTime::format(const char* pattern) const {
  std::array<char, 128> buf{};
  // strftime returns 0 when the text does not fit in the 128 bytes, which gives an empty string.
  std::size_t n = std::strftime(buf.data(), buf.size(), pattern, &local);
  return std::string(buf.data(), n);
}

Instant add_minutes_saturating(Instant from, std::uint64_t minutes) {
  using Rep = Instant::duration::rep;
  constexpr Rep per_minute = std::chrono::duration_cast<Instant::duration>(std::chrono::minutes(1)).count();
  // The 128-bit sum cannot overflow: with nanosecond ticks the product stays below 2^100. Minutes
  // are unsigned, so only the upper end needs a check.
  const __int128 sum = static_cast<__int128>(from.time_since_epoch().count()) +
                       static_cast<__int128>(minutes) * static_cast<__int128>(per_minute);
  if (sum >= static_cast<__int128>(std::numeric_limits<Rep>::max())) return Instant::max();
  return Instant(Instant::duration(static_cast<Rep>(sum)));
}

LocalDateTime SystemClock::now() const {
  LocalDateTime t;
  t.instant = std::chrono::system_clock::now();
  std::time_t secs = std::chrono::system_clock::to_time_t(t.instant);
  localtime_r(&secs, &t.local);
  return t;
}

}  // namespace tessmar::core::clock
