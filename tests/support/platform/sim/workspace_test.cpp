/*
 * Registers observers with the simulated workspace, fires events through the desktop and pumps a
 * ManualLoop to run the handlers. Firing only queues work and returns how many handlers it queued;
 * run_pending() then runs them in firing order.
 */
#include "support/platform/sim/workspace.hpp"

#include <gtest/gtest.h>

#include "support/platform/sim/manual_loop.hpp"
#include "support/platform/sim/sim_desktop.hpp"

namespace tessmar::platform::sim {
namespace {

TEST(SimWorkspace, HandlersRunThroughTheMainLoop) {
  ManualLoop loop;
  SimDesktop sim{loop};
  std::vector<std::string> ran;
  bool on_main = true;
  auto note = [&](std::string what) {
    // The text is captured by copy because the parameter is gone once note() returns; the loop and
    // the results outlive the handlers and are captured by reference.
    return [&, what] {
      on_main = on_main && loop.is_main_thread();
      ran.push_back(what);
    };
  };
  EXPECT_EQ(sim.fire(WorkspaceEvent::AppActivated), 0u);  // nobody listens yet
  ASSERT_TRUE(
      sim.workspace().register_observer(WorkspaceCallbacks{note("activated"), note("system woke"), note("screens woke"),
                                                           note("screens slept"), note("screens changed")}));
  EXPECT_EQ(sim.fire(WorkspaceEvent::SystemDidWake), 1u);
  sim.fire(WorkspaceEvent::ScreensDidWake);
  sim.fire(WorkspaceEvent::AppActivated);
  sim.fire(WorkspaceEvent::ScreensDidSleep);
  sim.fire(WorkspaceEvent::ScreenParametersChanged);
  EXPECT_TRUE(ran.empty());  // nothing runs before the main loop does
  loop.run_pending();
  EXPECT_EQ(ran,
            (std::vector<std::string>{"system woke", "screens woke", "activated", "screens slept", "screens changed"}));
  EXPECT_TRUE(on_main);
}

TEST(SimWorkspace, RegistrationCanFailAndEmptyHandlersAreSkipped) {
  ManualLoop loop;
  SimDesktop sim{loop};
  sim.set_workspace_registration_fails(true);
  EXPECT_FALSE(sim.workspace().register_observer({}));
  sim.set_workspace_registration_fails(false);
  ASSERT_TRUE(sim.workspace().register_observer({}));
  // An observer is registered, yet it has no handler for the event, so nothing is queued and the
  // count is 0.
  EXPECT_EQ(sim.fire(WorkspaceEvent::AppActivated), 0u);
}

}  // namespace
}  // namespace tessmar::platform::sim
