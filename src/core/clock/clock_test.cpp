#include "core/clock/clock.hpp"

#include <gtest/gtest.h>

namespace tessmar::core::clock {
namespace {

TEST(FakeClock, FormatsItsLocalTimeAndCanGoBack) {
  FakeClock c;
  c.set_local(2026, 3, 2, 7, 5, 30);
  EXPECT_EQ(c.now().format("%H:%M"), "07:05");
  EXPECT_EQ(c.now().format("%Y-%m-%d %H:%M"), "2026-03-02 07:05");
  c.advance(std::chrono::minutes(60));
  EXPECT_EQ(c.now().format("%H:%M"), "08:05");
  c.set_local(2026, 3, 1, 23, 59);
  EXPECT_EQ(c.now().format("%Y-%m-%d %H:%M"), "2026-03-01 23:59");
  c.set_utc_offset(std::chrono::minutes(120));
  c.set_local(2026, 3, 1, 23, 59);
  EXPECT_EQ(c.now().format("%H:%M"), "23:59");
}

TEST(SystemClock, ReadsNow) {
  SystemClock c;
  auto t = c.now();
  EXPECT_EQ(t.format("%H:%M").size(), 5u);
  EXPECT_LT(std::chrono::abs(t.instant - std::chrono::system_clock::now()), std::chrono::seconds(5));
}

TEST(AddMinutesSaturating, HoldsAtTheLargestInstant) {
  FakeClock c;
  const Instant now = c.instant();
  EXPECT_EQ(add_minutes_saturating(now, 1), now + std::chrono::minutes(1));
  EXPECT_EQ(add_minutes_saturating(now, 0xFFFFFFFFu), Instant::max());
  EXPECT_EQ(add_minutes_saturating(now, UINT64_MAX), Instant::max());
  EXPECT_EQ(add_minutes_saturating(Instant::max(), 1), Instant::max());
}

}  // namespace
}  // namespace tessmar::core::clock
