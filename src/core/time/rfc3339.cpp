/*
 * Splits a time point into UTC date, clock time and nanosecond remainder, and prints them.
 */
#include "core/time/rfc3339.hpp"

#include <fmt/format.h>

namespace tessmar::core::time {

std::string rfc3339_utc(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto ns = time_point_cast<nanoseconds>(t);
  // floor rounds towards the past, so times before 1970 also get a non-negative time of day: 1 ms
  // before the epoch is 1969-12-31 plus 23:59:59.999.
  const auto day = floor<days>(ns);
  const year_month_day date{day};
  const hh_mm_ss<nanoseconds> clock{ns - day};
  const auto fraction = clock.subseconds().count();

  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(date.year()),
                                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                clock.hours().count(), clock.minutes().count(), clock.seconds().count());
  if (fraction != 0) {
    // 123456000 ns is no whole number of milliseconds but is 123456 microseconds, giving
    // ".123456"; padding keeps leading zeros, so 1 ms gives ".001".
    if (fraction % 1'000'000 == 0)
      out += fmt::format(".{:03}", fraction / 1'000'000);
    else if (fraction % 1'000 == 0)
      out += fmt::format(".{:06}", fraction / 1'000);
    else
      out += fmt::format(".{:09}", fraction);
  }
  out += "+00:00";
  return out;
}

}  // namespace tessmar::core::time
