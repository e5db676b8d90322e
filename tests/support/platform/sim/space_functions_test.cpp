/*
 * Checks the space-function table through a whole simulated desktop: default answers, answers set
 * by the test, and absent functions. Each case uses a fresh loop and desktop, so no scene leaks
 * into the next. Presence has to be set before the lookup, since the table keeps what it found
 * then.
 */
#include "support/platform/sim/space_functions.hpp"

#include <gtest/gtest.h>

#include "support/platform/sim/manual_loop.hpp"
#include "support/platform/sim/sim_desktop.hpp"

namespace tessmar::platform::sim {
namespace {

TEST(SimSpaceFunctions, AllPresentWithOneOrdinarySpaceByDefault) {
  ManualLoop loop;
  SimDesktop sim{loop};
  auto f = sim.space_functions().lookup();
  ASSERT_TRUE(f.main_connection_id && f.copy_spaces_for_windows && f.space_get_type && f.get_active_space);
  const auto cid = f.main_connection_id();
  // Window 11 was never added to the scene; a number without an entry of its own gets the default
  // space, 1.
  EXPECT_EQ(f.copy_spaces_for_windows(cid, kSpaceMaskAll, 11), (std::vector<SpaceElement>{1u}));
  EXPECT_EQ(f.space_get_type(cid, f.get_active_space(cid)), kSpaceTypeUser);
}

TEST(SimSpaceFunctions, AnswersWhatTheSceneSays) {
  ManualLoop loop;
  SimDesktop sim{loop};
  sim.set_window_spaces(11, std::vector<SpaceElement>{3u, std::nullopt});
  // A stored nullopt comes back as null instead of falling back to the default space; the empty
  // list of window 13 is a separate answer again.
  sim.set_window_spaces(12, std::nullopt);
  sim.set_window_spaces(13, std::vector<SpaceElement>{});
  sim.set_space_type(3, kSpaceTypeFullscreen);
  sim.set_space_type(9, kSpaceTypeSystemOverview);
  sim.set_active_space(9);
  auto f = sim.space_functions().lookup();
  const auto cid = f.main_connection_id();
  EXPECT_EQ(f.copy_spaces_for_windows(cid, kSpaceMaskAll, 11), (std::vector<SpaceElement>{3u, std::nullopt}));
  EXPECT_EQ(f.copy_spaces_for_windows(cid, kSpaceMaskAll, 12), std::nullopt);
  EXPECT_EQ(f.copy_spaces_for_windows(cid, kSpaceMaskAll, 13), std::vector<SpaceElement>{});
  EXPECT_EQ(f.space_get_type(cid, 3), kSpaceTypeFullscreen);
  EXPECT_EQ(f.space_get_type(cid, f.get_active_space(cid)), kSpaceTypeSystemOverview);
  // One connection call, three window queries, two type queries and one active-space query make 7;
  // the lookup itself is not counted.
  EXPECT_EQ(sim.space_calls(), 7u);
}

TEST(SimSpaceFunctions, EachFunctionCanBeMissing) {
  const std::vector<SpaceFunction> all = {SpaceFunction::MainConnection, SpaceFunction::CopySpaces,
                                          SpaceFunction::SpaceType, SpaceFunction::ActiveSpace};
  for (auto missing : all) {
    ManualLoop loop;
    SimDesktop sim{loop};
    sim.set_space_function_present(missing, false);
    auto f = sim.space_functions().lookup();
    // Comparing all four also shows that removing one function leaves the others present.
    EXPECT_EQ(!f.main_connection_id, missing == SpaceFunction::MainConnection);
    EXPECT_EQ(!f.copy_spaces_for_windows, missing == SpaceFunction::CopySpaces);
    EXPECT_EQ(!f.space_get_type, missing == SpaceFunction::SpaceType);
    EXPECT_EQ(!f.get_active_space, missing == SpaceFunction::ActiveSpace);
  }
}

}  // namespace
}  // namespace tessmar::platform::sim
