#pragma once
// A point in time as RFC 3339 text in UTC.

#include <chrono>
#include <string>

namespace tessmar::core::time {

// "2026-12-16T07:00:00.123+00:00": date, "T", time to the second, then a
// fraction of the second with 3, 6 or 9 digits when it is not zero (the
// fewest of those that hold it exactly), and the offset "+00:00" (never "Z").
std::string rfc3339_utc(std::chrono::system_clock::time_point t);

}  // namespace tessmar::core::time
