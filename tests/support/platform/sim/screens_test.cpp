/*
 * Checks the conversion between displays with a top-left origin and screens with a bottom-left
 * one, in both directions, and that a new desktop has no screens.
 */
#include "support/platform/sim/screens.hpp"

#include <gtest/gtest.h>

#include "support/platform/sim/manual_loop.hpp"
#include "support/platform/sim/sim_desktop.hpp"

namespace tessmar::platform::sim {
namespace {

TEST(SimScreens, TopLeftDisplaysBecomeBottomLeftScreens) {
  ManualLoop loop;
  SimDesktop sim{loop};
  EXPECT_TRUE(sim.screens().screens().empty());
  // A built-in display and a taller one arranged above it.
  sim.set_displays({SimDisplay{Rect{0, 0, 1512, 982}, 1, 2.0, "Built-in Retina Display"},
                    SimDisplay{Rect{0, -1080, 1920, 1080}, std::nullopt, 1.0, "External"}});
  const auto screens = sim.screens().screens();
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0], (ScreenDescription{0, 0, 1512, 982, 1u, 2.0, "Built-in Retina Display"}));
  // The primary height is 982, so y becomes 982 - (-1080) - 1080 = 982, directly above the primary
  // screen.
  EXPECT_EQ(screens[1], (ScreenDescription{0, 982, 1920, 1080, std::nullopt, 1.0, "External"}));
  // And back.
  EXPECT_EQ(sim.display_frames(), (std::vector<Rect>{Rect{0, 0, 1512, 982}, Rect{0, -1080, 1920, 1080}}));
}

}  // namespace
}  // namespace tessmar::platform::sim
