// Reading the displays: ids, the flip into the top-left space, the primary
// display, names, and the log form of the list.
#include "platform/displays/current_displays.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "support/platform/sim/manual_loop.hpp"
#include "support/platform/sim/sim_desktop.hpp"

namespace tessmar::platform::displays {
namespace {

using core::displays::DisplayInfo;
using core::displays::Rect;

// Builds a screen in the bottom-left space, where y is the distance of its lower edge from the
// bottom of the first screen.
ScreenDescription screen(double x, double y, double w, double h, std::optional<std::uint32_t> number,
                         double scale = 2.0, std::string name = "Built-in") {
  return ScreenDescription{x, y, w, h, number, scale, std::move(name)};
}

TEST(CurrentDisplays, OneBuiltInDisplay) {
  auto list = to_display_infos({screen(0, 0, 1512, 982, 1)});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], (DisplayInfo{"1", Rect{0, 0, 1512, 982}, true, 2.0, "Built-in"}));
}

TEST(CurrentDisplays, FlipsAgainstTheFirstScreensHeight) {
  auto list = to_display_infos({
      screen(0, 0, 1512, 982, 1),
      screen(0, 982, 1920, 1080, 2, 1.0, "Above"),      // arranged above the primary
      screen(1512, -200, 1280, 800, std::nullopt, 1.0, "Right, lower"),
  });
  ASSERT_EQ(list.size(), 3u);
  // The second screen stands on the top edge of the first: 982 - 982 - 1080 = -1080, so it lies at
  // negative y in the top-left space.
  EXPECT_EQ(list[1], (DisplayInfo{"2", Rect{0, -1080, 1920, 1080}, false, 1.0, "Above"}));
  EXPECT_EQ(list[2].id, "screen-2");  // no display number: its index
  // A lower edge 200 below the first screen's gives 982 + 200 - 800 = 382.
  EXPECT_EQ(list[2].frame, (Rect{1512, 382, 1280, 800}));
  EXPECT_FALSE(list[2].is_primary);
  EXPECT_TRUE(to_display_infos({}).empty());
}

TEST(CurrentDisplays, ReadsTheDesktopOnTheMainThreadOnly) {
  sim::ManualLoop loop;
  sim::SimDesktop sim(loop);
  // The simulated displays are described in the top-left space already, and the records are
  // expected to come back with the same frames, so the conversion has to undo whatever flip the
  // simulated screen list carries.
  sim.set_displays({sim::SimDisplay{Rect{0, 0, 1512, 982}, 7, 2.0, "Built-in"},
                    sim::SimDisplay{Rect{0, -1080, 1920, 1080}, 8, 1.0, "Studio"}});
  auto here = current_displays(sim);
  ASSERT_EQ(here.size(), 2u);
  EXPECT_EQ(here[0], (DisplayInfo{"7", Rect{0, 0, 1512, 982}, true, 2.0, "Built-in"}));
  EXPECT_EQ(here[1], (DisplayInfo{"8", Rect{0, -1080, 1920, 1080}, false, 1.0, "Studio"}));

  // Starts with one record, so that the empty list at the end can only come from the call on the
  // other thread.
  std::vector<DisplayInfo> elsewhere{DisplayInfo{}};
  // The join comes before the check, so the write to the captured list is finished when it is
  // read.
  std::thread([&] { elsewhere = current_displays(sim); }).join();
  EXPECT_TRUE(elsewhere.empty());
}

TEST(CurrentDisplays, LogForm) {
  // The quote inside the second id shows that ids are escaped, and 1920.5 shows that fractions
  // survive while whole numbers are written with one decimal, as 1080.0.
  std::vector<DisplayInfo> list{DisplayInfo{"1", Rect{0, 0, 1512, 982}, true, 2.0, "A"},
                                DisplayInfo{"sc\"2", Rect{0, 0, 1920.5, 1080}, false, 1.0, "B"}};
  EXPECT_EQ(describe_displays(list, true), R"([("1", 1512.0, 982.0, true), ("sc\"2", 1920.5, 1080.0, false)])");
  EXPECT_EQ(describe_displays(list, false), R"([("1", 1512.0, 982.0), ("sc\"2", 1920.5, 1080.0)])");
  EXPECT_EQ(describe_displays({}, true), "[]");
}

}  // namespace
}  // namespace tessmar::platform::displays
