#include "core/clock/clock.hpp"

#include <array>
#include <limits>

namespace tessmar::core::clock {

std::string LocalDateTime::format(const char* pattern) const {
  std::array<char, 128> buf{};
  std::size_t n = std::strftime(buf.data(), buf.size(), pattern, &local);
  return std::string(buf.data(), n);
}

Instant add_minutes_saturating(Instant from, std::uint64_t minutes) {
  using Rep = Instant::duration::rep;
  constexpr Rep per_minute = std::chrono::duration_cast<Instant::duration>(std::chrono::minutes(1)).count();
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

FakeClock::FakeClock() { set_local(2026, 1, 5, 9, 0, 0); }

LocalDateTime FakeClock::now() const {
  LocalDateTime t;
  t.instant = instant_;
  auto secs = std::chrono::floor<std::chrono::seconds>(instant_.time_since_epoch() + offset_);
  std::time_t tt = static_cast<std::time_t>(secs.count());
  gmtime_r(&tt, &t.local);
  return t;
}

void FakeClock::set_local(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  std::time_t utc_of_local = timegm(&tm);
  instant_ = std::chrono::system_clock::from_time_t(utc_of_local) - offset_;
}

}  // namespace tessmar::core::clock
