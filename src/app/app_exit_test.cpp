// The exit sequence: "app_exited" once per program, before the exit hooks,
// then the end of the process with the requested code.
#include "app/app_exit.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "log/log.hpp"
#include "support/recording_tracker.hpp"

namespace tessmar::app {
namespace {

using ::testing::ElementsAre;

// Records the exit sequence as text. The end function only notes the code and returns, which lets
// a test make a second request.
struct ExitRig {
  ExitRig() {
    log::set_stdout_enabled(false);
    // Noting the event count here shows that "app_exited" was tracked before the first hook ran.
    exit.add_exit_hook("first",
                       [this] { steps.push_back("hook first, events=" + std::to_string(tracker.events().size())); });
    // Placed between the other two, so "last" is recorded only if the exception is caught per
    // hook.
    exit.add_exit_hook("throws", [] { throw std::runtime_error("flush failed"); });
    exit.add_exit_hook("last", [this] { steps.push_back("hook last"); });
  }
  testing::RecordingTracker tracker;
  std::vector<std::string> steps;
  AppExit exit{tracker, [this](int code) { steps.push_back("end " + std::to_string(code)); }};
};

TEST(AppExit, TracksAppExitedThenRunsTheHooksThenEndsWithTheCode) {
  ExitRig rig;
  rig.exit.request(0);
  EXPECT_THAT(rig.tracker.events(), ElementsAre("app_exited"));
  EXPECT_THAT(rig.steps, ElementsAre("hook first, events=1", "hook last", "end 0"));
}

TEST(AppExit, OnlyTheFirstRequestCounts) {
  ExitRig rig;
  rig.exit.request(1);
  rig.exit.request(0);
  EXPECT_THAT(rig.tracker.events(), ElementsAre("app_exited"));
  // The second request adds no steps, and the code stays 1.
  EXPECT_THAT(rig.steps, ElementsAre("hook first, events=1", "hook last", "end 1"));
}

TEST(AppExit, OtherRunEventsTrackNothing) {
  ExitRig rig;
  // Called directly, without request, so no ExitRequested event comes before it.
  rig.exit.on_run_event(RunEvent::Exit);
  EXPECT_TRUE(rig.tracker.events().empty());
}

}  // namespace
}  // namespace tessmar::app
