/*
 * Checks the real clock loosely and the saturating addition at its limits.
 */
#include "core/clock/clock.hpp"

#include <gtest/gtest.h>

#include "support/fake_clock.hpp"

namespace tessmar::core::clock {
namespace {

TEST(SystemClock, ReadsNow) {
  SystemClock c;
  auto t = c.now();
  EXPECT_EQ(t.format("%H:%M").size(), 5u);
  // Five seconds of slack allow for a slow run between the two readings.
  EXPECT_LT(std::chrono::abs(t.instant - std::chrono::system_clock::now()), std::chrono::seconds(5));
}

TEST(AddMinutesSaturating, HoldsAtTheLargestInstant) {
  testing::FakeClock c;
  const Instant now = c.instant();
  EXPECT_EQ(add_minutes_saturating(now, 1), now + std::chrono::minutes(1));
  // About 8,166 years, while 64-bit nanosecond ticks reach only some 292 years past 1970.
  EXPECT_EQ(add_minutes_saturating(now, 0xFFFFFFFFu), Instant::max());
  EXPECT_EQ(add_minutes_saturating(now, UINT64_MAX), Instant::max());
  EXPECT_EQ(add_minutes_saturating(Instant::max(), 1), Instant::max());
}

}  // namespace
}  // namespace tessmar::core::clock
