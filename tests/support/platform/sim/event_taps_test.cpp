/*
 * Checks the path of injected modifier events to a tap's callback, both on a tap thread of its own
 * and on the test's thread. An event is queued only for a tap that is enabled and on a run loop,
 * and it is delivered when that thread runs its loop. The injecting calls return how many taps
 * they reached, which lets the tests tell a missed event from one still waiting.
 */
#include "support/platform/sim/event_taps.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "support/platform/sim/manual_loop.hpp"
#include "support/platform/sim/sim_desktop.hpp"

namespace tessmar::platform::sim {
namespace {

// One callback call, comparable so that a whole sequence can be checked at once.
struct Seen {
  std::uint32_t type;
  std::uint64_t flags;
  bool operator==(const Seen&) const = default;
};

TEST(SimEventTap, DeliversInjectedEventsOnTheTapThread) {
  ManualLoop loop;
  SimDesktop sim{loop};
  std::mutex m;
  std::vector<Seen> seen;
  std::thread::id callback_thread;
  std::thread::id tap_thread;
  // Declared outside the thread because the callback needs it to enable the tap again.
  std::unique_ptr<EventTap> tap;
  std::atomic<bool> ready = false;

  std::thread t([&] {
    tap_thread = std::this_thread::get_id();
    auto created = sim.event_taps().create_flags_changed_tap([&](std::uint32_t type, std::uint64_t flags) {
      std::lock_guard lock(m);
      callback_thread = std::this_thread::get_id();
      seen.push_back({type, flags});
      // Re-enable after a system disable, as the reveal tap does.
      if (type == kEventTypeTapDisabledByTimeout && tap) tap->set_enabled(true);
    });
    ASSERT_TRUE(created);
    tap = std::move(*created);
    EXPECT_FALSE(tap->is_enabled());
    ASSERT_TRUE(tap->add_to_current_run_loop());
    tap->set_enabled(true);
    // Set last, so that the first injected event finds the tap enabled and on its run loop.
    ready = true;
    sim.run_loops().run_current();  // until shutdown
  });
  while (!ready) std::this_thread::yield();

  EXPECT_EQ(sim.inject_flags_changed(kEventFlagMaskSecondaryFn), 1u);
  EXPECT_EQ(sim.inject_flags_changed(kEventFlagMaskControl | kEventFlagMaskAlternate), 1u);
  ASSERT_TRUE(sim.settle());
  EXPECT_EQ(sim.disable_taps(TapDisableReason::Timeout), 1u);
  // Lets the callback handle the notice and enable the tap before that is checked.
  ASSERT_TRUE(sim.settle());
  EXPECT_TRUE(sim.any_tap_enabled());  // re-enabled by the callback
  EXPECT_EQ(sim.inject_flags_changed(0), 1u);
  ASSERT_TRUE(sim.settle());
  sim.shutdown();
  t.join();

  std::lock_guard lock(m);
  // Control is 0x40000 and Alternate 0x80000, so the second event carries 0xC0000. The disable
  // notice arrives in order with flags 0.
  EXPECT_EQ(seen, (std::vector<Seen>{{kEventTypeFlagsChanged, 0x800000},
                                     {kEventTypeFlagsChanged, 0xC0000},
                                     {kEventTypeTapDisabledByTimeout, 0},
                                     {kEventTypeFlagsChanged, 0}}));
  EXPECT_EQ(callback_thread, tap_thread);
}

TEST(SimEventTap, ADisabledTapMissesEvents) {
  ManualLoop loop;
  SimDesktop sim{loop};
  std::vector<Seen> seen;
  auto tap = sim.event_taps().create_flags_changed_tap([&](std::uint32_t type, std::uint64_t flags) {
    seen.push_back({type, flags});
  });
  ASSERT_TRUE(tap);
  EXPECT_EQ(sim.inject_flags_changed(1), 0u);  // not on a run loop yet
  (*tap)->add_to_current_run_loop();
  EXPECT_EQ(sim.inject_flags_changed(1), 0u);  // not enabled
  (*tap)->set_enabled(true);
  // The tap was enabled until now, so it still gets the notice queued.
  EXPECT_EQ(sim.disable_taps(TapDisableReason::UserInput), 1u);
  EXPECT_EQ(sim.inject_flags_changed(kEventFlagMaskShift), 0u);  // switched off by the system
  EXPECT_EQ(sim.run_loops().run_current_for(0), RunLoopResult::HandledSource);
  // Only the notice arrives: the three events injected while the tap could not receive them were
  // not kept for later.
  EXPECT_EQ(seen, (std::vector<Seen>{{kEventTypeTapDisabledByUserInput, 0}}));
  EXPECT_EQ(sim.run_loops().run_current_for(0), RunLoopResult::TimedOut);
}

TEST(SimEventTap, CreationCanFail) {
  ManualLoop loop;
  SimDesktop sim{loop};
  sim.set_tap_creation_fails(true);
  auto tap = sim.event_taps().create_flags_changed_tap([](std::uint32_t, std::uint64_t) {});
  EXPECT_FALSE(tap);
  // A refused creation leaves no record behind.
  EXPECT_EQ(sim.tap_count(), 0u);
}

}  // namespace
}  // namespace tessmar::platform::sim
