/*
 * Keeps one instant and a UTC offset; now() adds the offset and set_local() takes it away, so a
 * wall-clock time set comes back unchanged while the offset stays the same.
 */
#include "support/fake_clock.hpp"

#include <ctime>

namespace tessmar::testing {

FakeClock::FakeClock() { set_local(2026, 1, 5, 9, 0, 0); }

core::clock::LocalDateTime FakeClock::now() const {
  core::clock::LocalDateTime t;
  t.instant = instant_;
  auto secs = std::chrono::floor<std::chrono::seconds>(instant_.time_since_epoch() + offset_);
  std::time_t tt = static_cast<std::time_t>(secs.count());
  // The offset is already added, so the UTC conversion yields local fields whatever the host's
  // time zone.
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

}  // namespace tessmar::testing
