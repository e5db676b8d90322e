/*
 * Builds a scene through SimDesktop and checks what its simulated window server reports: row
 * contents and order, the frontmost and own process, and z-order edits. New windows go to the back
 * by default, so insertion order is front-to-back order until a placement or move changes it. The
 * last test reads on a second thread while the first reorders.
 */
#include "support/platform/sim/window_server.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "support/platform/sim/manual_loop.hpp"
#include "support/platform/sim/sim_desktop.hpp"

namespace tessmar::platform::sim {
namespace {

TEST(SimWindowServer, RowsFollowTheZOrderAndLeaveOutTheFaultedKeys) {
  ManualLoop loop;
  SimDesktop sim{loop};
  ASSERT_TRUE(sim.add_app(SimApp{.pid = 100, .owner_name = "Editor"}));
  ASSERT_TRUE(sim.add_app(SimApp{.pid = 300}));  // no owner name at all
  ASSERT_TRUE(sim.add_window(SimWindow{.wid = 1, .pid = 100, .layer = 25, .bounds = Rect{0, 0, 1000, 24}}));
  ASSERT_TRUE(sim.add_window(SimWindow{.wid = 2, .pid = 100, .bounds = Rect{10, 30, 500, 400}}));
  ASSERT_TRUE(sim.add_window(SimWindow{.wid = 3, .pid = 300, .bounds = Rect{0, 0, 10, 10}}));
  ASSERT_TRUE(sim.add_window(SimWindow{.wid = 4, .pid = 100, .on_screen = false}));
  ASSERT_TRUE(sim.add_window(SimWindow{.wid = 5, .pid = 777}));  // a process the scene does not know
  // Id 0 and an id already in the scene are refused, so neither call adds to the rows counted
  // below.
  ASSERT_TRUE(sim.add_window(SimWindow{.wid = 0}).has_value() == false);
  ASSERT_FALSE(sim.add_window(SimWindow{.wid = 2, .pid = 100}));

  struct Case {
    std::uint32_t wid;
    RowFaults faults;
    WindowRow expected;
  };
  const std::vector<Case> cases = {
      {2, {}, WindowRow{"Editor", Rect{10, 30, 500, 400}, 2, 100, 0}},
      {2, {.no_owner_name = true}, WindowRow{std::nullopt, Rect{10, 30, 500, 400}, 2, 100, 0}},
      {2, {.no_bounds = true}, WindowRow{"Editor", std::nullopt, 2, 100, 0}},
      {2, {.no_number = true}, WindowRow{"Editor", Rect{10, 30, 500, 400}, std::nullopt, 100, 0}},
      {2, {.no_pid = true}, WindowRow{"Editor", Rect{10, 30, 500, 400}, 2, std::nullopt, 0}},
      {2, {.no_layer = true}, WindowRow{"Editor", Rect{10, 30, 500, 400}, 2, 100, std::nullopt}},
  };
  for (const auto& c : cases) {
    // Faults are replaced as a whole, so one case's fault does not carry into the next. After the
    // loop window 2 still lacks its layer, and the later checks read only the other rows.
    sim.edit_window(c.wid, [&](SimWindow& w) { w.row_faults = c.faults; });
    const auto rows = sim.window_server().window_list();
    ASSERT_EQ(rows.size(), 4u);  // window 4 is off screen
    EXPECT_EQ(rows[1], c.expected);
  }
  const auto rows = sim.window_server().window_list();
  EXPECT_EQ(rows[0].layer, 25);
  EXPECT_EQ(rows[2].owner_name, std::nullopt);
  EXPECT_EQ(rows[3].owner_name, std::nullopt);
  EXPECT_EQ(rows[3].owner_pid, 777);

  sim.set_window_list_available(false);
  EXPECT_TRUE(sim.window_server().window_list().empty());
}

TEST(SimWindowServer, FrontmostAndOwnProcess) {
  ManualLoop loop;
  SimDesktop sim{loop};
  EXPECT_EQ(sim.window_server().frontmost_pid(), -1);
  ASSERT_TRUE(sim.add_app(SimApp{.pid = 100, .owner_name = "Editor"}));
  ASSERT_TRUE(sim.add_window(SimWindow{.wid = 7, .pid = 100}));
  sim.set_frontmost(100);
  EXPECT_EQ(sim.window_server().frontmost_pid(), 100);
  // Removing the app also takes its window 7 out of the list and puts the frontmost pid back to
  // -1.
  sim.remove_app(100);
  EXPECT_EQ(sim.window_server().frontmost_pid(), -1);
  EXPECT_TRUE(sim.window_server().window_list().empty());
  sim.set_own_process(55, "tessmar-dev");
  EXPECT_EQ(sim.window_server().own_pid(), 55);
}

TEST(SimWindowServer, PlacesWindowsByHand) {
  ManualLoop loop;
  SimDesktop sim{loop};
  for (std::uint32_t wid : {1u, 2u, 3u}) ASSERT_TRUE(sim.add_window(SimWindow{.wid = wid, .pid = 100}));
  ASSERT_TRUE(sim.add_window(SimWindow{.wid = 4, .pid = 100}, Placement::Front));
  EXPECT_EQ(sim.z_order(), (std::vector<std::int64_t>{4, 1, 2, 3}));
  EXPECT_TRUE(sim.place_below(4, 2));
  EXPECT_EQ(sim.z_order(), (std::vector<std::int64_t>{1, 2, 4, 3}));
  // From 1, 2, 4, 3 the first move gives 2, 4, 3, 1 and the second 3, 2, 4, 1.
  EXPECT_TRUE(sim.send_to_back(1));
  EXPECT_TRUE(sim.bring_to_front(3));
  EXPECT_EQ(sim.z_order(), (std::vector<std::int64_t>{3, 2, 4, 1}));
  EXPECT_FALSE(sim.place_below(4, 99));
  sim.remove_window(2);
  EXPECT_EQ(sim.z_order(), (std::vector<std::int64_t>{3, 4, 1}));
}

TEST(SimWindowServer, ReadsWhileAnotherThreadReorders) {
  ManualLoop loop;
  SimDesktop sim{loop};
  for (std::uint32_t wid = 1; wid <= 20; ++wid) ASSERT_TRUE(sim.add_window(SimWindow{.wid = wid, .pid = 100}));
  std::atomic<bool> done = false;
  std::thread reader([&] {
    while (!done) EXPECT_EQ(sim.window_server().window_list().size(), 20u);
  });
  // The ids run from 1 to 20, never 0, and each window is raised 100 times. A move keeps the count
  // at 20, so a shorter list would mean the reader saw one half done.
  for (int i = 0; i < 2000; ++i) sim.bring_to_front(static_cast<std::uint32_t>(i % 20 + 1));
  // Must come before the join, since the reader loops until it sees the flag.
  done = true;
  reader.join();
}

}  // namespace
}  // namespace tessmar::platform::sim
