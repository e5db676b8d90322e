/*
 * Compares the formatted text exactly, for each width of the fraction and for dates around the
 * epoch and a leap day.
 */
#include "core/time/rfc3339.hpp"

#include <gtest/gtest.h>

namespace tessmar::core::time {
namespace {

using namespace std::chrono;

TEST(Rfc3339, Fractions) {
  const sys_seconds base = sys_days{2026y / December / 16} + 7h;
  struct Case {
    nanoseconds offset;
    const char* text;
  };
  // The 100 ms row shows that trailing zeros inside a group of three stay. The last two rows sit
  // at the day's edge: 7 h plus 16:59:59 is 23:59:59, and 7 h plus 17 h rolls over to the next
  // date.
  const Case cases[] = {
      {0ns, "2026-12-16T07:00:00+00:00"},
      {123ms, "2026-12-16T07:00:00.123+00:00"},
      {100ms, "2026-12-16T07:00:00.100+00:00"},
      {1ms, "2026-12-16T07:00:00.001+00:00"},
      {123456us, "2026-12-16T07:00:00.123456+00:00"},
      {1us, "2026-12-16T07:00:00.000001+00:00"},
      {123456789ns, "2026-12-16T07:00:00.123456789+00:00"},
      {1ns, "2026-12-16T07:00:00.000000001+00:00"},
      {59s + 999999999ns, "2026-12-16T07:00:59.999999999+00:00"},
      {16h + 59min + 59s, "2026-12-16T23:59:59+00:00"},
      {17h, "2026-12-17T00:00:00+00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(rfc3339_utc(base + c.offset), c.text);
}

TEST(Rfc3339, EpochAndBefore) {
  EXPECT_EQ(rfc3339_utc(system_clock::time_point{}), "1970-01-01T00:00:00+00:00");
  // A negative count since the epoch must borrow from the previous day, not print negative fields.
  EXPECT_EQ(rfc3339_utc(system_clock::time_point{} - 1ms), "1969-12-31T23:59:59.999+00:00");
  EXPECT_EQ(rfc3339_utc(sys_days{2024y / February / 29} + 12h), "2024-02-29T12:00:00+00:00");
}

}  // namespace
}  // namespace tessmar::core::time
