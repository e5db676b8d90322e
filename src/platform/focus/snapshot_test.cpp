// The focus snapshot over the simulated desktop: the order of its checks, the
// focused window, its display, the fullscreen decisions and the lists.
#include "platform/focus/snapshot.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/focus/fullscreen_log.hpp"
#include "platform/focus/log_target.hpp"
#include "support/case_names.hpp"
#include "support/log_capture.hpp"
#include "support/platform/focus/focus_scene.hpp"

namespace tessmar::platform::focus {
namespace {

using test::display;
using test::DisplayInfo;
using test::focused_info;
using test::FocusEvent;
using test::Rect;
using test::Scene;
using test::two_displays;
using test::WindowInfo;

// FullscreenCheckLineOnlyOnChange spells this pid out in its expected lines, so the two must
// change together.
constexpr std::int32_t kEditorPid = 100;
constexpr std::int32_t kMailPid = 200;

// Starts each test with two applications that have no windows and with nothing frontmost. A test
// arranges the desktop first and then calls take, which builds the sources on first use and keeps
// them for later calls. Desktop changes between two takes are seen by the second one.
class Snapshot : public ::testing::Test {
 protected:
  void SetUp() override {
    log::set_stdout_enabled(false);
    scene.app(kEditorPid, "Editor");
    scene.app(kMailPid, "Mail");
  }
  FocusEvent take(std::optional<std::uint32_t> hint = std::nullopt,
                  const std::vector<DisplayInfo>& displays = two_displays()) {
    // Built late because the sources look the space functions up only once: a test that removes
    // one has to do so before its first take.
    if (!sources) sources.emplace(scene.desktop);
    return snapshot_focus(*sources, displays, hint);
  }
  WindowInfo take_focused(std::optional<std::uint32_t> hint = std::nullopt,
                          const std::vector<DisplayInfo>& displays = two_displays()) {
    const FocusEvent event = take(hint, displays);
    const WindowInfo* info = focused_info(event);
    // A fatal assertion cannot be used in a function that returns a value, so a missing window is
    // recorded as a failure and an empty WindowInfo keeps the caller from reading through null.
    EXPECT_NE(info, nullptr);
    return info ? *info : WindowInfo{};
  }
  // Taking this one function away is enough to leave the question about a window's space without
  // an answer.
  void without_space_functions() { scene.desktop.set_space_function_present(sim::SpaceFunction::CopySpaces, false); }

  // Declared before the sources, which are built over its desktop, so that it is destroyed after
  // them.
  Scene scene;
  std::optional<FocusSources> sources;
};

using core::engine::WindowSummary;

TEST_F(Snapshot, OverviewComesFirstEvenWithNothingFrontmost) {
  scene.window(1, kEditorPid, {0, 0, 500, 400});
  scene.desktop.set_space_type(9, kSpaceTypeSystemOverview);
  scene.desktop.set_active_space(9);
  EXPECT_EQ(take(), FocusEvent::system_overview());
  // With a window that could now have focus the answer stays the same, which shows that the
  // overview check wins over the frontmost process and not just over an empty result.
  scene.desktop.set_frontmost(kEditorPid);
  EXPECT_EQ(take(), FocusEvent::system_overview());
}

TEST_F(Snapshot, OverviewIsNeverReportedWithoutTheActiveSpaceFunction) {
  scene.window(1, kEditorPid, {0, 0, 500, 400});
  scene.desktop.set_frontmost(kEditorPid);
  scene.desktop.set_space_type(9, kSpaceTypeSystemOverview);
  scene.desktop.set_active_space(9);
  // The overview space is still active, but the snapshot can no longer learn it, so it goes on to
  // the window list and finds window 1.
  scene.desktop.set_space_function_present(sim::SpaceFunction::ActiveSpace, false);
  ASSERT_NE(focused_info(take()), nullptr);
}

TEST_F(Snapshot, NoFocusCases) {
  // Nothing frontmost.
  scene.window(1, kEditorPid, {0, 0, 500, 400});
  EXPECT_EQ(take(), FocusEvent::no_focus());
  // The frontmost process has only a thin strip and a window off layer 0.
  scene.window(2, kMailPid, {0, 0, 1000, 30});
  scene.window(3, kMailPid, {0, 0, 500, 400}, 3);
  scene.desktop.set_frontmost(kMailPid);
  EXPECT_EQ(take(), FocusEvent::no_focus());
  // The window list is unavailable.
  scene.desktop.set_frontmost(kEditorPid);
  // Window 1 would have focus with Editor in front, so the loss of focus here comes from the
  // missing list alone.
  scene.desktop.set_window_list_available(false);
  EXPECT_EQ(take(), FocusEvent::no_focus());
}

// The program itself frontmost: no focus, with its window that has it (the
// settings window) when the accessibility interface names one on screen.
TEST_F(Snapshot, TheProgramsOwnWindowInFrontIsToldWithTheLossOfFocus) {
  constexpr std::int32_t kOwnPid = 4242;
  scene.app(kOwnPid, "tessmar");
  scene.desktop.set_own_process(kOwnPid, "tessmar");
  scene.window(7, kOwnPid, {300, 200, 900, 700});
  scene.window(8, kOwnPid, {0, 0, 1000, 20});  // a strip of its own
  scene.window(1, kEditorPid, {0, 0, 500, 400});
  scene.desktop.set_frontmost(kOwnPid);
  // Accessibility names a window that the on-screen list does not hold. The name alone is not
  // enough, since the summary in the event is made from the list entry.
  scene.desktop.set_ax_focused_window(kOwnPid, 99);
  EXPECT_EQ(take(), FocusEvent::no_focus()) << "a window not on screen";
  scene.desktop.set_ax_focused_window(kOwnPid, 7);
  EXPECT_EQ(take(), FocusEvent::no_focus_in_own(WindowSummary{"tessmar", {300, 200, 900, 700}, 7, kOwnPid}));
  scene.desktop.set_ax_focused_window(kOwnPid, 8);
  EXPECT_EQ(take(), FocusEvent::no_focus()) << "a thin strip is no window to read";
  // Once another application is in front, the program's own windows and its accessibility answer
  // play no part, and window 1 gets focus.
  scene.desktop.set_frontmost(kEditorPid);
  ASSERT_NE(focused_info(take()), nullptr);
}

// Mail's window 1 lies in front of everything but gets no focus, because the process is settled
// before the window. Of Editor's four windows 2 and 3 fail the candidate filter, so 4 is the
// frontmost one left and 5 goes to the list of the same application.
TEST_F(Snapshot, TheFrontmostProcessFrontmostCandidateHasFocus) {
  scene.window(1, kMailPid, {0, 0, 500, 400});
  scene.window(2, kEditorPid, {0, 0, 1000, 20});  // strip
  scene.window(3, kEditorPid, {0, 0, 500, 400}, 5);  // other layer
  scene.window(4, kEditorPid, {100, 100, 500, 400});
  scene.window(5, kEditorPid, {120, 120, 500, 400});
  scene.desktop.set_frontmost(kEditorPid);
  const WindowInfo info = take_focused();
  EXPECT_EQ(info.wid, 4u);
  EXPECT_EQ(info.pid, kEditorPid);
  EXPECT_EQ(info.owner_name, "Editor");
  EXPECT_EQ(info.frame, (Rect{100, 100, 500, 400}));
  // The order holds every candidate, the focused window included, while the two summary lists
  // leave that window out.
  EXPECT_EQ(info.z_order, (std::vector<std::uint32_t>{1, 4, 5}));
  EXPECT_EQ(info.same_app_windows, (std::vector<WindowSummary>{{"Editor", {120, 120, 500, 400}, 5, kEditorPid}}));
  EXPECT_EQ(info.other_app_windows, (std::vector<WindowSummary>{{"Mail", {0, 0, 500, 400}, 1, kMailPid}}));
  EXPECT_TRUE(info.app_windows_contiguous);
}

// The third field is the window expected to have focus, whether or not the hint was taken.
struct HintCase {
  const char* name;
  std::optional<std::uint32_t> hint;
  std::uint32_t focused;
};

class SnapshotHint : public Snapshot, public ::testing::WithParamInterface<HintCase> {};

// Editor has two candidates, 2 in front of 3, so an accepted hint shows as 3 and a refused one as
// 2. Hint 1 belongs to Mail, 99 to no window and 4 to a strip, and each of them falls back to 2.
TEST_P(SnapshotHint, UsedOnlyForAWindowOfTheFrontmostProcess) {
  scene.window(1, kMailPid, {0, 0, 500, 400});
  scene.window(2, kEditorPid, {0, 0, 500, 400});
  scene.window(3, kEditorPid, {50, 50, 500, 400});
  scene.window(4, kEditorPid, {0, 0, 1000, 20});
  scene.desktop.set_frontmost(kEditorPid);
  const WindowInfo info = take_focused(GetParam().hint);
  EXPECT_EQ(info.wid, GetParam().focused);
  // The lists never hold the focused window.
  for (const auto& w : info.same_app_windows) EXPECT_NE(w.wid, info.wid);
  // Two candidates of Editor less the focused one leave one, whichever of them was chosen.
  EXPECT_EQ(info.same_app_windows.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SnapshotHint,
                         ::testing::Values(HintCase{"none", std::nullopt, 2}, HintCase{"same_process", 3, 3},
                                           HintCase{"other_process", 1, 2}, HintCase{"unknown_window", 99, 2},
                                           HintCase{"not_a_candidate", 4, 2}),
                         testing::by_name);

// An empty display_id stands for a window whose centre is on no display.
struct DisplayCase {
  const char* name;
  Rect window;
  std::string display_id;
};

class SnapshotDisplay : public Snapshot, public ::testing::WithParamInterface<DisplayCase> {};

// Only the centre decides, so a window may hang over an edge: {-100, -100, 200, 200} has its
// centre at 0, 0, the corner of the left display that still belongs to it.
TEST_P(SnapshotDisplay, HoldsTheCentreLeftAndTopEdgesInclusive) {
  scene.window(1, kEditorPid, GetParam().window);
  scene.desktop.set_frontmost(kEditorPid);
  EXPECT_EQ(take_focused().display_id, GetParam().display_id);
}

INSTANTIATE_TEST_SUITE_P(Cases, SnapshotDisplay,
                         ::testing::Values(DisplayCase{"left", {100, 100, 200, 200}, "left"},
                                           // Centre x exactly 1000: the shared edge belongs to the right display.
                                           DisplayCase{"shared_edge", {900, 100, 200, 200}, "right"},
                                           DisplayCase{"top_left_corner", {-100, -100, 200, 200}, "left"},
                                           // Centre y exactly 800: below every display.
                                           DisplayCase{"bottom_edge", {100, 700, 200, 200}, ""},
                                           DisplayCase{"beyond", {5000, 5000, 200, 200}, ""}),
                         testing::by_name);

// A window without a display keeps its focus. The display pointer stays null, and the id is left
// empty instead of being read through it.
TEST_F(Snapshot, NoDisplaysMeansNoDisplay) {
  scene.window(1, kEditorPid, {0, 0, 1000, 800});
  scene.desktop.set_frontmost(kEditorPid);
  const WindowInfo info = take_focused(std::nullopt, {});
  EXPECT_EQ(info.display_id, "");
}

// What the space functions say about the focused window.
enum class Sky { Absent, Fullscreen, User, Unknown };

// The ax field is what accessibility would answer if asked, with nothing for an unknown answer,
// and ax_read tells whether it may be asked at all. In the two cases with a known space answer ax
// says the opposite, so taking the wrong source would turn the result round.
struct FullscreenCase {
  const char* name;
  Sky sky;
  bool trusted;
  Rect window;  // on the left display {0, 0, 1000, 800}
  std::optional<bool> ax;
  bool fullscreen;
  bool ax_read;
};

class SnapshotFullscreen : public Snapshot, public ::testing::WithParamInterface<FullscreenCase> {};

TEST_P(SnapshotFullscreen, Decides) {
  const auto& c = GetParam();
  scene.window(1, kEditorPid, c.window);
  scene.desktop.edit_window(1, [&](sim::SimWindow& w) { w.ax_full_screen = c.ax; });
  scene.desktop.set_frontmost(kEditorPid);
  scene.desktop.set_trusted(c.trusted);
  // Absent removes the function, while Unknown keeps it but gives no spaces for this window; both
  // have to lead to the same fallback. User needs no setup, since the window's space in the scene
  // is already one that is not fullscreen.
  switch (c.sky) {
    case Sky::Absent: without_space_functions(); break;
    case Sky::Fullscreen: scene.on_space(1, 20, kSpaceTypeFullscreen); break;
    case Sky::User: break;
    case Sky::Unknown: scene.desktop.set_window_spaces(1, std::nullopt); break;
  }
  EXPECT_EQ(take_focused().fullscreen, c.fullscreen);
  // The count is read after the snapshot. It catches an accessibility call that leaves the result
  // unchanged but should not have been made.
  EXPECT_EQ(scene.desktop.ax_reads(kAxFullScreenAttribute) > 0, c.ax_read);
}

constexpr Rect kFull{0, 0, 1000, 800};
// Right and bottom edges are at 998 and 798, exactly on the limit of the 2 point slack.
constexpr Rect kTwoInside{2, 2, 996, 796};
// The right edge misses the limit of 998 by half a point. The window no longer covers but still
// fills the display, so accessibility is asked about it.
constexpr Rect kTwoAndAHalfInsideRight{0, 0, 997.5, 800};
// 720 of 800 points of height is a share of 0.9: it fills the display without covering it.
constexpr Rect kNinetyPercentShortOfBottom{0, 0, 1000, 720};
// 672 of 800 is 0.84, just under the share of 0.85, so the window is not display-sized.
constexpr Rect kEightyFourPercent{0, 0, 1000, 672};
constexpr Rect kSmall{100, 100, 400, 300};
// As large as a display, but with its centre at 5500, 5400 it is on none, and without a display it
// cannot be display-sized.
constexpr Rect kBeyond{5000, 5000, 1000, 800};

// An unknown accessibility answer falls back to covering: covers_two_inside_ax_unknown is
// fullscreen and fills_ax_unknown is not. In untrusted_covers the ax value of false is not asked
// for, so covering decides there too.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnapshotFullscreen,
    ::testing::Values(
        // A known space answer decides and the accessibility interface is not asked.
        FullscreenCase{"sky_fullscreen_small", Sky::Fullscreen, true, kSmall, false, true, false},
        FullscreenCase{"sky_user_covering", Sky::User, true, kFull, true, false, false},
        // Without an answer: accessibility when trusted and display-sized, else covering.
        FullscreenCase{"covers_two_inside_ax_unknown", Sky::Absent, true, kTwoInside, std::nullopt, true, true},
        FullscreenCase{"two_and_a_half_inside_ax_unknown", Sky::Absent, true, kTwoAndAHalfInsideRight, std::nullopt,
                       false, true},
        FullscreenCase{"covers_ax_false", Sky::Absent, true, kFull, false, false, true},
        FullscreenCase{"fills_ax_true", Sky::Absent, true, kNinetyPercentShortOfBottom, true, true, true},
        FullscreenCase{"fills_ax_unknown", Sky::Absent, true, kNinetyPercentShortOfBottom, std::nullopt, false, true},
        FullscreenCase{"under_the_share", Sky::Absent, true, kEightyFourPercent, true, false, false},
        FullscreenCase{"small", Sky::Absent, true, kSmall, true, false, false},
        FullscreenCase{"untrusted_covers", Sky::Absent, false, kFull, false, true, false},
        FullscreenCase{"untrusted_fills", Sky::Absent, false, kNinetyPercentShortOfBottom, true, false, false},
        FullscreenCase{"null_spaces_ax_false", Sky::Unknown, true, kFull, false, false, true},
        FullscreenCase{"beyond_every_display", Sky::Absent, true, kBeyond, true, false, false}),
    testing::by_name);

TEST_F(Snapshot, AccessibilityFallsBackToTheFocusedWindowAttribute) {
  // The focused window is not among the application's windows; its
  // "AXFocusedWindow" answers.
  scene.window(1, kEditorPid, kFull);
  scene.window(2, kEditorPid, kSmall);
  scene.desktop.edit_window(1, [](sim::SimWindow& w) { w.ax_listed = false; });
  scene.desktop.edit_window(2, [](sim::SimWindow& w) { w.ax_full_screen = true; });
  scene.desktop.set_ax_focused_window(kEditorPid, 2);
  scene.desktop.set_frontmost(kEditorPid);
  without_space_functions();
  EXPECT_TRUE(take_focused().fullscreen);
}

// Another process's window on the right display {1000, 0, 1000, 800}.
struct OtherCase {
  const char* name;
  Sky sky;
  bool trusted;
  Rect window;
  std::optional<bool> ax;
  bool listed;
};

class SnapshotOtherFullscreen : public Snapshot, public ::testing::WithParamInterface<OtherCase> {};

TEST_P(SnapshotOtherFullscreen, Decides) {
  const auto& c = GetParam();
  // The focused window stays small and on the left display. Window 2 is then the topmost one where
  // it lies, and the outcome depends on the fullscreen test alone.
  scene.window(1, kEditorPid, kSmall);
  scene.window(2, kMailPid, c.window);
  scene.desktop.edit_window(2, [&](sim::SimWindow& w) { w.ax_full_screen = c.ax; });
  scene.desktop.set_frontmost(kEditorPid);
  scene.desktop.set_trusted(c.trusted);
  switch (c.sky) {
    case Sky::Absent: without_space_functions(); break;
    case Sky::Fullscreen: scene.on_space(2, 20, kSpaceTypeFullscreen); break;
    case Sky::User: break;
    case Sky::Unknown: scene.desktop.set_window_spaces(2, std::nullopt); break;
  }
  const WindowInfo info = take_focused();
  ASSERT_EQ(info.other_app_windows.size(), 1u);
  if (c.listed) {
    EXPECT_EQ(info.fullscreen_rects, std::vector<Rect>{c.window});
  } else {
    EXPECT_TRUE(info.fullscreen_rects.empty());
  }
}

constexpr Rect kRightFull{1000, 0, 1000, 800};
constexpr Rect kRightNinety{1000, 0, 1000, 720};
constexpr Rect kRightSmall{1100, 100, 300, 300};

// In absent_trusted_ax_unknown the window covers its display and is still left out, where a
// focused window would count. In beyond_every_display even a fullscreen space does not help,
// because the size test fails without a display.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnapshotOtherFullscreen,
    ::testing::Values(OtherCase{"sky_fullscreen", Sky::Fullscreen, true, kRightFull, false, true},
                      OtherCase{"sky_fullscreen_fills", Sky::Fullscreen, false, kRightNinety, false, true},
                      OtherCase{"sky_user", Sky::User, true, kRightFull, true, false},
                      // Size comes first: a small window is never fullscreen.
                      OtherCase{"sky_fullscreen_small", Sky::Fullscreen, true, kRightSmall, true, false},
                      OtherCase{"absent_trusted_ax_true", Sky::Absent, true, kRightFull, true, true},
                      OtherCase{"absent_trusted_ax_false", Sky::Absent, true, kRightFull, false, false},
                      OtherCase{"absent_trusted_ax_unknown", Sky::Absent, true, kRightFull, std::nullopt, false},
                      // Covering alone never makes another window fullscreen.
                      OtherCase{"absent_untrusted_covers", Sky::Absent, false, kRightFull, true, false},
                      OtherCase{"null_spaces_ax_true", Sky::Unknown, true, kRightFull, true, true},
                      OtherCase{"beyond_every_display", Sky::Fullscreen, true, kBeyond, true, false}),
    testing::by_name);

// Only the topmost candidate of a display counts as another process's
// fullscreen window: one further back is hidden by what lies in front.
TEST_F(Snapshot, AFullscreenWindowCountsOnlyOnTopOfItsDisplay) {
  constexpr std::int32_t kPlayer = 300;
  struct Case {
    const char* name;
    bool fullscreen_in_front;
    std::size_t listed;
  };
  for (const Case& c : {Case{"behind another window", false, 0}, Case{"in front", true, 1}}) {
    // Windows are stacked front to back in the order they are added, so each case needs a scene of
    // its own.
    Scene fresh;
    fresh.app(kEditorPid, "Editor");
    fresh.app(kMailPid, "Mail");
    fresh.app(kPlayer, "Player");
    // Its centre is on the left display, so it does not take the topmost place on the right one.
    fresh.window(1, kEditorPid, kSmall);
    if (c.fullscreen_in_front) fresh.window(2, kPlayer, kRightFull);
    fresh.window(3, kMailPid, kRightSmall);
    if (!c.fullscreen_in_front) fresh.window(2, kPlayer, kRightFull);
    fresh.desktop.edit_window(2, [](sim::SimWindow& w) { w.ax_full_screen = true; });
    fresh.desktop.set_frontmost(kEditorPid);
    fresh.desktop.set_trusted(true);
    fresh.desktop.set_space_function_present(sim::SpaceFunction::CopySpaces, false);
    FocusSources fresh_sources(fresh.desktop);
    const FocusEvent event = snapshot_focus(fresh_sources, two_displays(), std::nullopt);
    const WindowInfo* info = focused_info(event);
    ASSERT_NE(info, nullptr) << c.name;
    EXPECT_EQ(info->fullscreen_rects.size(), c.listed) << c.name;
    // Being hidden keeps a window out of fullscreen_rects only; both other windows are still
    // listed here.
    EXPECT_EQ(info->other_app_windows.size(), 2u) << c.name;
  }
}

TEST_F(Snapshot, SmallOtherWindowsDoNotAskTheSpaceFunctions) {
  scene.window(1, kEditorPid, kSmall);
  scene.window(2, kMailPid, kRightSmall);
  scene.desktop.set_frontmost(kEditorPid);
  take();  // looks the functions up, asks for window 1
  // Counted after a first snapshot, so that the difference belongs to one snapshot with the
  // functions already looked up. A question about window 2 would add three calls and make nine.
  const auto before = scene.desktop.space_calls();
  take();
  // One snapshot: the overview check (three calls) and window 1's space (three calls).
  EXPECT_EQ(scene.desktop.space_calls() - before, 6u);
}

struct ContiguityCase {
  const char* name;
  std::vector<std::int32_t> owners;  // front to back
  bool contiguous;
};

class SnapshotContiguity : public Snapshot, public ::testing::WithParamInterface<ContiguityCase> {};

TEST_P(SnapshotContiguity, RunOfTheFrontmostProcess) {
  std::uint32_t wid = 1;
  for (std::int32_t pid : GetParam().owners) {
    // The factor is a double because an integer that is not a constant may not be narrowed to a
    // floating-point field inside braces. The steps of 10 points keep all the windows on the left
    // display.
    scene.window(wid, pid, {10.0 * wid, 10, 300, 300});
    ++wid;
  }
  scene.desktop.set_frontmost(kEditorPid);
  EXPECT_EQ(take_focused().app_windows_contiguous, GetParam().contiguous);
}

// In broken_late the process holds places 1, 2 and 4. The span runs to the last of them, so Mail's
// window at place 3 breaks it although the first two stand together.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnapshotContiguity,
    ::testing::Values(ContiguityCase{"single", {kEditorPid}, true},
                      ContiguityCase{"single_among_others", {kMailPid, kEditorPid, kMailPid}, true},
                      ContiguityCase{"run", {kMailPid, kEditorPid, kEditorPid, kMailPid}, true},
                      ContiguityCase{"broken", {kEditorPid, kMailPid, kEditorPid}, false},
                      ContiguityCase{"broken_late", {kMailPid, kEditorPid, kEditorPid, kMailPid, kEditorPid}, false}),
    testing::by_name);

TEST(AppWindowsContiguous, IgnoresNonCandidatesBetween) {
  // A thin strip or another layer between two windows of the process does
  // not break the run: only candidates count.
  Scene scene;
  scene.app(kEditorPid, "Editor");
  scene.app(kMailPid, "Mail");
  scene.window(1, kEditorPid, {0, 0, 300, 300});
  scene.window(2, kMailPid, {0, 0, 1000, 20});
  scene.window(3, kMailPid, {0, 0, 300, 300}, 4);
  scene.window(4, kEditorPid, {0, 0, 300, 300});
  scene.desktop.set_frontmost(kEditorPid);
  FocusSources sources(scene.desktop);
  const FocusEvent event = snapshot_focus(sources, two_displays(), std::nullopt);
  ASSERT_NE(focused_info(event), nullptr);
  EXPECT_TRUE(focused_info(event)->app_windows_contiguous);
  // The strip and the window on layer 4 are missing from the order too, as it is built from the
  // same candidates as the contiguity answer.
  EXPECT_EQ(focused_info(event)->z_order, (std::vector<std::uint32_t>{1, 4}));
}

TEST_F(Snapshot, FullscreenCheckLineOnlyOnChange) {
  testing::LogCapture capture;
  // No other test here uses this window number, so a check remembered from an earlier test cannot
  // match the first one and swallow its line.
  scene.window(9001, kEditorPid, kFull);
  scene.desktop.set_frontmost(kEditorPid);
  without_space_functions();
  take();
  take();
  auto lines = capture.messages_of(kLogTarget);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "fullscreen check: \"Editor\" pid=100 wid=9001 covers_display=true sky=None ax=Some(false)");

  // Only the accessibility answer changes: another line.
  scene.desktop.edit_window(9001, [](sim::SimWindow& w) { w.ax_full_screen = true; });
  take();
  take();
  lines = capture.messages_of(kLogTarget);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "fullscreen check: \"Editor\" pid=100 wid=9001 covers_display=true sky=None ax=Some(true)");
  // Both lines are at level Info, and nothing else was logged at that level during the four
  // snapshots.
  EXPECT_EQ(capture.messages(log::Level::Info).size(), 2u);
}

// The polling thread hands a snapshot on before its line is written: a
// held line comes out when the scope ends, once, and a later check that
// matches it writes nothing.
TEST_F(Snapshot, HeldFullscreenCheckLineIsWrittenWhenTheScopeEnds) {
  testing::LogCapture capture;
  // The values are the window number, covering, the space answer and the accessibility answer, in
  // the order the line prints them.
  const FullscreenCheck check{4242, true, std::nullopt, false};
  {
    LaterFullscreenNote note;
    note_fullscreen_check("Held", 5, check);
    EXPECT_TRUE(capture.messages_of(kLogTarget).empty());
  }
  // The same check again, now without a scope to hold it. It stays silent only because the line
  // written at the end of the scope is remembered as the last one.
  note_fullscreen_check("Held", 5, check);
  EXPECT_EQ(capture.messages_of(kLogTarget),
            std::vector<std::string>{"fullscreen check: \"Held\" pid=5 wid=4242 covers_display=true sky=None "
                                     "ax=Some(false)"});
}

// Quotes and backslashes in the name each get a backslash before them, so the end of a quoted name
// stays clear. The check also shows the forms a known space answer and an unasked accessibility
// answer take.
TEST_F(Snapshot, FullscreenCheckLineQuotesTheName) {
  FullscreenCheck check{7, false, true, std::nullopt};
  EXPECT_EQ(fullscreen_check_line("Say \"hi\"\\", 3, check),
            "fullscreen check: \"Say \\\"hi\\\"\\\\\" pid=3 wid=7 covers_display=false sky=Some(true) ax=None");
}

TEST_F(Snapshot, SlowSnapshotWarns) {
  scene.window(1, kEditorPid, kSmall);
  scene.desktop.set_frontmost(kEditorPid);
  struct Case {
    int step_ms;
    bool warns;
  };
  // 499 and 500 stand on either side of the limit, which is inclusive.
  for (const Case c : {Case{499, false}, Case{500, true}, Case{1200, true}}) {
    testing::LogCapture capture;
    auto now = std::chrono::steady_clock::time_point{};
    // Each reading returns the current time and then moves it on by one step. The timed snapshot
    // reads the clock once before and once after its work, so it measures exactly step_ms, however
    // long the test really takes.
    FocusSources timed(scene.desktop, [&] {
      auto t = now;
      now += std::chrono::milliseconds(c.step_ms);
      return t;
    });
    const FocusEvent event = snapshot_focus_timed(timed, two_displays(), std::nullopt);
    // A slow snapshot is only warned about; its event is still returned.
    EXPECT_NE(focused_info(event), nullptr);
    const auto warnings = capture.messages(log::Level::Warn);
    if (c.warns) {
      ASSERT_EQ(warnings.size(), 1u) << c.step_ms;
      EXPECT_EQ(warnings[0], fmt::format("focus snapshot slow: {}ms (WindowServer/AX stall, post-wake?)", c.step_ms));
    } else {
      EXPECT_TRUE(warnings.empty()) << c.step_ms;
    }
  }
}

TEST_F(Snapshot, ThreeThreadsAtOnce) {
  scene.window(1, kEditorPid, kFull);
  scene.window(2, kMailPid, kRightFull);
  // Gives the expected result a fullscreen frame, so the comparison in the threads covers that
  // list as well.
  scene.on_space(2, 20, kSpaceTypeFullscreen);
  scene.desktop.set_frontmost(kEditorPid);
  // The threads share this one object and call the timed function directly, as take could build
  // the sources itself.
  sources.emplace(scene.desktop);
  const WindowInfo expected = take_focused();
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    // The index is copied because the loop changes it while threads run. The other captures are
    // references, which hold because the threads are joined before the test ends.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        const FocusEvent event =
            snapshot_focus_timed(*sources, two_displays(), t == 0 ? std::nullopt : std::optional<std::uint32_t>(1));
        if (focused_info(event) == nullptr || *focused_info(event) != expected) ++mismatches;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace tessmar::platform::focus
