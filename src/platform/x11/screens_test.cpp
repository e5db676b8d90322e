// Screens from RandR monitors, and the conversion to the bottom-left form.
// GoogleTest first: X.h defines None, which its headers use as a name.
#include <gtest/gtest.h>

#include "platform/x11/screens.hpp"

#include <X11/extensions/Xrandr.h>

#include "support/platform/x11/desktop_fixture.hpp"

namespace tessmar::platform::x11 {
namespace {

using testing::DesktopTest;

// The frame as the platform logic turns it back: top-left origin at the
// primary screen, y downward.
struct TopLeft {
  double x, y, width, height;
  bool operator==(const TopLeft&) const = default;
};
std::vector<TopLeft> flipped(const std::vector<ScreenDescription>& screens) {
  std::vector<TopLeft> out;
  const double h0 = screens.empty() ? 0 : screens.front().height;
  for (const auto& s : screens) out.push_back({s.origin_x, h0 - s.origin_y - s.height, s.width, s.height});
  return out;
}

TEST(DescribeMonitors, FramesRoundTripToRootCoordinatesRelativeToThePrimary) {
  struct Case {
    const char* name;
    std::vector<Monitor> monitors;
    std::vector<TopLeft> expected;
  };
  const std::vector<Case> cases{
      {"one", {{0, 0, 1512, 982, true, "eDP-1", 71}}, {{0, 0, 1512, 982}}},
      {"second above the first",
       {{0, 1080, 1512, 982, true, "eDP-1", 71}, {0, 0, 1920, 1080, false, "HDMI-1", 72}},
       {{0, 0, 1512, 982}, {0, -1080, 1920, 1080}}},
      {"primary on the right",
       {{1920, 0, 1280, 800, true, "DP-2", 80}, {0, 100, 1920, 1080, false, "DP-1", 79}},
       {{0, 0, 1280, 800}, {-1920, 100, 1920, 1080}}},
  };
  for (const auto& k : cases) {
    const auto screens = describe_monitors(k.monitors);
    EXPECT_EQ(flipped(screens), k.expected) << k.name;
    ASSERT_EQ(screens.size(), k.monitors.size());
    EXPECT_EQ(screens[0].display_number, k.monitors[0].output);
    EXPECT_EQ(screens[0].localized_name, k.monitors[0].name);
    EXPECT_EQ(screens[0].backing_scale_factor, 1.0);
  }
  // The bottom-left form of the first: origin 0, 0.
  EXPECT_EQ(describe_monitors({{0, 1080, 1512, 982, true, "eDP-1", {}}})[0].origin_y, 0);
  // A monitor without an output has no number (its id is "screen-" and its
  // place); the others keep their output's id in any order.
  const auto unnumbered = describe_monitors({{0, 0, 10, 10, true, "a", {}}, {10, 0, 10, 10, false, "b", 72}});
  EXPECT_EQ(unnumbered[0].display_number, std::nullopt);
  EXPECT_EQ(unnumbered[1].display_number, 72u);
  const auto reordered = describe_monitors({{10, 0, 10, 10, true, "b", 72}, {0, 0, 10, 10, false, "a", 71}});
  EXPECT_EQ(reordered[0].display_number, 72u);
  EXPECT_EQ(reordered[1].display_number, 71u);
  EXPECT_TRUE(describe_monitors({}).empty());
}

class ScreensTest : public DesktopTest {};

TEST_F(ScreensTest, TheVirtualScreenIsOneMonitor) {
  const auto screens = desktop_->screens().screens();
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0].origin_x, 0);
  EXPECT_EQ(screens[0].origin_y, 0);
  EXPECT_EQ(screens[0].width, 1280);
  EXPECT_EQ(screens[0].height, 800);
  EXPECT_EQ(screens[0].backing_scale_factor, 1.0);
  EXPECT_TRUE(screens[0].display_number);
  EXPECT_FALSE(screens[0].localized_name.empty());
}

}  // namespace
}  // namespace tessmar::platform::x11
