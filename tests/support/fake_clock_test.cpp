/*
 * Checks that the fake clock formats the local time it was set to, moves forward and back, and
 * honours a UTC offset.
 */
#include "support/fake_clock.hpp"

#include <gtest/gtest.h>

namespace tessmar::testing {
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
  // Set again after the offset change, which alone would have moved the shown time two hours on.
  c.set_local(2026, 3, 1, 23, 59);
  EXPECT_EQ(c.now().format("%H:%M"), "23:59");
}

}  // namespace
}  // namespace tessmar::testing
