/*
 * Checks that cross_fade_step fades between two stacked layers so that their combined darkness
 * moves in a straight line. Each case samples t in tenths and compares the two intensities with
 * the expected line, then looks at the exact end. A second test passes arguments outside 0 to 1.
 */
#include <gtest/gtest.h>

#include "platform/cross_fade.hpp"

namespace tessmar::platform {
namespace {

// Each layer lets 1 - intensity through and the two multiply: 0.1 over 0.4 gives 1 - 0.9 * 0.6 =
// 0.46.
double darkness(const CrossFadeStep& s) { return 1.0 - (1.0 - s.incoming) * (1.0 - s.outgoing); }

TEST(CrossFade, TheCombinedDarknessMovesEvenlyFromStartToTarget) {
  struct Case {
    double in_from, out_from, in_to;
  };
  const std::vector<Case> cases{
      {0.0, 0.4, 0.4},  // the same intensity, another anchor or colour
      {0.0, 0.4, 0.7},  // darker
      {0.0, 0.7, 0.2},  // lighter
      {0.1, 0.4, 0.4},  // a cross-fade taken up again half-way
      {0.0, 1.0, 1.0},  // fully dark
      {0.0, 0.0, 0.5},  // nothing shown before
  };
  for (const auto& c : cases) {
    const double start = 1.0 - (1.0 - c.in_from) * (1.0 - c.out_from);
    for (int step = 0; step <= 10; ++step) {
      const double t = step / 10.0;
      const CrossFadeStep s = cross_fade_step(c.in_from, c.out_from, c.in_to, t);
      EXPECT_NEAR(darkness(s), start + (c.in_to - start) * t, 1e-9) << c.out_from << " -> " << c.in_to << " at " << t;
      EXPECT_NEAR(s.incoming, c.in_from + (c.in_to - c.in_from) * t, 1e-9);
      EXPECT_GE(s.outgoing, 0.0);
      EXPECT_LE(s.outgoing, 1.0);
    }
    // The end is compared without tolerance: no trace of the outgoing layer may remain.
    const CrossFadeStep end = cross_fade_step(c.in_from, c.out_from, c.in_to, 1.0);
    EXPECT_EQ(end.incoming, c.in_to);
    EXPECT_EQ(end.outgoing, 0.0);
  }
}

TEST(CrossFade, OutOfRangeValuesAreClamped) {
  // Clamped first, the incoming intensity runs from 0 to 1 and is 0.5 half-way; unclamped it would
  // be 0.25.
  const CrossFadeStep s = cross_fade_step(-1.0, 2.0, 1.5, 0.5);
  EXPECT_EQ(s.incoming, 0.5);
  EXPECT_GE(s.outgoing, 0.0);
  EXPECT_LE(s.outgoing, 1.0);
  EXPECT_EQ(cross_fade_step(0.0, 0.4, 0.4, 7.0).outgoing, 0.0);
}

}  // namespace
}  // namespace tessmar::platform
