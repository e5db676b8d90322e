// The space questions answer only with all the functions they need, and
// give no answer where the window server cannot tell.
#include "platform/focus/space_queries.hpp"

#include <gtest/gtest.h>

#include "platform/focus/focus_sources.hpp"
#include "support/case_names.hpp"
#include "support/platform/focus/focus_scene.hpp"

namespace tessmar::platform::focus {
namespace {

// A table whose spaces come from a map; each function can be left out.
struct Presence {
  // The defaults give a complete table, so {} in a case leaves nothing out. The order of the
  // fields matters to the cases below: {true, false, true, true} leaves out only the copy
  // function.
  bool connection = true;
  bool copy = true;
  bool type = true;
  bool active = true;
};

SpaceFunctions table(Presence present, std::optional<std::vector<SpaceElement>> spaces, SpaceId active_space = 1) {
  SpaceFunctions f;
  if (present.connection) f.main_connection_id = [] { return ConnectionId{3}; };
  if (present.copy) {
    // The list is captured by value because the function is called after this helper's parameters
    // are gone. The expectations check that the query passes on the connection id it was given, 3,
    // and asks for all kinds of spaces. The window id is ignored, so a case's list applies to
    // whichever window is asked about.
    f.copy_spaces_for_windows = [spaces](ConnectionId c, std::int32_t mask, std::int64_t) {
      EXPECT_EQ(c, 3);
      EXPECT_EQ(mask, kSpaceMaskAll);
      return spaces;
    };
  }
  // Space n has type n % 10: 14 is fullscreen, 15 the overview, 10 a user space.
  if (present.type) f.space_get_type = [](ConnectionId, SpaceId s) { return static_cast<std::int32_t>(s % 10); };
  if (present.active) f.get_active_space = [active_space](ConnectionId) { return active_space; };
  return f;
}

struct WindowSpaceCase {
  const char* name;
  Presence present;
  std::optional<std::vector<SpaceElement>> spaces;
  std::optional<bool> answer;
};

class WindowOnFullscreenSpace : public ::testing::TestWithParam<WindowSpaceCase> {};

TEST_P(WindowOnFullscreenSpace, Answers) {
  const auto& c = GetParam();
  // Both sides are optionals, so an empty answer and false count as different: an empty list must
  // give false, a missing list must give nothing.
  EXPECT_EQ(SpaceQueries(table(c.present, c.spaces)).window_on_fullscreen_space(7), c.answer);
}

using S = std::vector<SpaceElement>;

// With the table's rule, {10, 14, 10} yields the types 0, 4 and 0, and the single 4 is enough for
// true. The two unreadable cases differ in what comes before the bad element: after 14 the answer
// has already turned true inside the loop and must still be lost.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowOnFullscreenSpace,
    ::testing::Values(WindowSpaceCase{"fullscreen_space", {}, S{14}, true},
                      WindowSpaceCase{"user_space", {}, S{10}, false},
                      WindowSpaceCase{"one_of_several", {}, S{10, 14, 10}, true},
                      WindowSpaceCase{"no_space", {}, S{}, false},
                      WindowSpaceCase{"null_array", {}, std::nullopt, std::nullopt},
                      WindowSpaceCase{"unreadable_element", {}, S{10, std::nullopt}, std::nullopt},
                      WindowSpaceCase{"unreadable_after_fullscreen", {}, S{14, std::nullopt}, std::nullopt},
                      WindowSpaceCase{"no_connection", {false, true, true, true}, S{14}, std::nullopt},
                      WindowSpaceCase{"no_copy", {true, false, true, true}, S{14}, std::nullopt},
                      WindowSpaceCase{"no_type", {true, true, false, true}, S{14}, std::nullopt},
                      // The active-space function plays no part here.
                      WindowSpaceCase{"no_active", {true, true, true, false}, S{14}, true}),
    testing::by_name);

struct OverviewCase {
  const char* name;
  Presence present;
  SpaceId active;
  bool overview;
};

class SystemOverview : public ::testing::TestWithParam<OverviewCase> {};

TEST_P(SystemOverview, Answers) {
  const auto& c = GetParam();
  // The empty list has no effect, since this query never calls the copy function. It still depends
  // on that function being present, which the no_copy case shows.
  EXPECT_EQ(SpaceQueries(table(c.present, S{}, c.active)).active_space_is_system_overview(), c.overview);
}

// The cases with a missing function keep 15 as the active space, which would answer true with a
// complete table. Their false can therefore come only from the missing function.
INSTANTIATE_TEST_SUITE_P(Cases, SystemOverview,
                         ::testing::Values(OverviewCase{"overview", {}, 15, true},
                                           OverviewCase{"user_space", {}, 10, false},
                                           OverviewCase{"fullscreen_space", {}, 14, false},
                                           OverviewCase{"no_active", {true, true, true, false}, 15, false},
                                           // The set of three is absent when any one is missing.
                                           OverviewCase{"no_copy", {true, false, true, true}, 15, false},
                                           OverviewCase{"no_connection", {false, true, true, true}, 15, false},
                                           OverviewCase{"no_type", {true, true, false, true}, 15, false}),
                         testing::by_name);

TEST(FocusSources, LooksTheSpaceFunctionsUpOnce) {
  test::Scene scene;
  FocusSources sources(scene.desktop);
  EXPECT_TRUE(sources.spaces().has_space_functions());
  // Removing a function later changes nothing: the table was kept.
  scene.desktop.set_space_function_present(sim::SpaceFunction::CopySpaces, false);
  EXPECT_TRUE(sources.spaces().has_space_functions());
  // Equal addresses show that repeated calls answer the same object, so a caller may hold on to
  // the reference between calls.
  EXPECT_EQ(&sources.spaces(), &sources.spaces());
}

}  // namespace
}  // namespace tessmar::platform::focus
