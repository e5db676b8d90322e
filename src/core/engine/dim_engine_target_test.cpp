// The bright set and the target of one focused window.
#include <gtest/gtest.h>

#include "core/engine/dim_engine.hpp"
#include "support/engine_fixture.hpp"

namespace tessmar::core::engine {
namespace {

using displays::Rect;
using testing::EngineRig;
using testing::Scene;

// kLeft repeats the frame that two_displays() gives display L, so a test can use it as the
// rectangle of a window that fills that display. If one changes, the other has to follow.
const Rect kLeft{0, 0, 1000, 800};
const Rect kRight{1000, 0, 1000, 800};

// L is the primary display and R adjoins it at x = 1000. A window centre at x = 500 therefore
// falls on L and one at x = 1250 on R.
std::vector<displays::DisplayInfo> two_displays() {
  return {testing::display("L", 0, 0, 1000, 800, true), testing::display("R", 1000, 0, 1000, 800)};
}

// Only the first profile is changed. It is the one engine_settings() makes active, so both values
// apply without a profile switch.
config::AppConfig with_focus(config::FocusMode mode, std::uint32_t limit) {
  auto cfg = testing::engine_settings();
  cfg.profiles[0].focus_mode = mode;
  cfg.profiles[0].focus_limit = limit;
  return cfg;
}

// The id is built while name still holds its text; members in braces are initialised from left to
// right, so the move comes second. Two rules for the same application share an id.
config::AppRule rule(std::string name, config::RuleType type, bool enabled = true) {
  return config::AppRule{"rule-" + name, std::move(name), type, enabled};
}

// The entries are pushed from last to first, so the list ends up in the order it is written: {{1,
// 10}, {2, 20}} pushes 2, then 1, and 1 is the newest.
RecentWindows recent(std::initializer_list<RecentEntry> entries) {
  RecentWindows r;
  for (auto it = std::rbegin(entries); it != std::rend(entries); ++it) r.push_front(*it);
  return r;
}

TEST(ComputeTarget, SingleWindowLimitOne) {
  EngineRig rig(testing::engine_settings(), two_displays());
  const Rect fs{1000, 0, 1000, 800};
  Scene s("Editor", 101, 10, {100, 100, 400, 300});
  // Window 201 is neither focused nor recent. Its rectangle is expected among the bright ones
  // through the fullscreen list, and once only.
  s.other("Video", 201, 20, fs).fullscreen_rect(fs);
  HighlightTarget t = rig->compute_target(s);
  EXPECT_EQ(t.rects, (std::vector<Rect>{{100, 100, 400, 300}, fs}));
  EXPECT_EQ(t.fullscreen_rects, std::vector<Rect>{fs});
  EXPECT_EQ(t.anchor_wid, 101u);
  // The fullscreen rectangle on R brings no anchor with it, so L has the single entry.
  EXPECT_EQ(t.display_anchors, (std::vector<DisplayAnchor>{{"L", 101}}));
  EXPECT_TRUE(t.exempt_wids.empty());
  EXPECT_TRUE(t.app_changed);
  // The first bright rectangle is the Editor's and the first fullscreen one is fs; they differ, so
  // the anchor does not count as fullscreen.
  EXPECT_FALSE(DimEngine::target_anchor_fullscreen(t));

  // A window whose centre lies on no display gives no display entry.
  Scene off("Editor", 101, 10, {5000, 5000, 100, 100});
  // The centre is (5050, 5050), while the displays end at x = 2000 and y = 800.
  EXPECT_TRUE(rig->compute_target(off).display_anchors.empty());
}

TEST(ComputeTarget, WholeAppKeepsTheApplicationBright) {
  EngineRig rig(with_focus(config::FocusMode::WholeApp, 1), two_displays());
  Scene s("Editor", 101, 10, {0, 0, 300, 300});
  s.same(102, {300, 0, 300, 300}).same(103, {600, 0, 300, 300});
  HighlightTarget t = rig->compute_target(s);
  EXPECT_EQ(t.rects, (std::vector<Rect>{{0, 0, 300, 300}, {300, 0, 300, 300}, {600, 0, 300, 300}}));
  // Scene puts each added window behind the earlier ones, so 103 lies furthest back and is
  // expected as the anchor. Limit 1 does not cut the focused application's own windows.
  EXPECT_EQ(t.anchor_wid, 103u);
  EXPECT_EQ(rig->bright_set(s), (std::vector<std::uint32_t>{101, 102, 103}));
}

TEST(BrightSet, RecentWindowsUpToTheLimit) {
  struct Case {
    std::string name;
    std::uint32_t limit;
    // Leaves window 2 out of the scene while it stays in the recent list. With limit 3 the places
    // go to 1, 2 and 3, and the gap is not filled by 4.
    bool a_closed;
    std::vector<std::uint32_t> want;
  };
  const std::vector<Case> cases = {
      {"limit 3", 3, false, {1, 2, 3}},
      {"limit 3, A closed: its place is used up", 3, true, {1, 3}},
      {"limit 0 behaves as 1", 0, false, {1}},
      {"limit 1", 1, false, {1}},
      {"limit 12 takes at most 7 after the newest", 12, false, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig rig(with_focus(config::FocusMode::SingleWindow, c.limit), two_displays());
    Scene s("Editor", 1, 10, {0, 0, 100, 100});
    // Together with the focused window this makes nine candidates, one more than the engine takes.
    // Without the ninth, the limit 12 case could not show the cap of eight.
    for (std::uint32_t id = 2; id <= 9; ++id)
      if (!(c.a_closed && id == 2))
        s.other("App" + std::to_string(id), id, static_cast<std::int32_t>(id * 10),
                {static_cast<double>(id * 100), 0, 50, 50});
    rig->set_recent_windows(recent({{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}, {6, 60}, {7, 70}, {8, 80}, {9, 90}}));
    EXPECT_EQ(rig->bright_set(s), c.want);
  }
}

TEST(BrightSet, WholeAppRecentApplications) {
  EngineRig rig(with_focus(config::FocusMode::WholeApp, 3), two_displays());
  Scene s("Editor", 1, 10, {0, 0, 100, 100});
  s.same(2, {100, 0, 100, 100}).other("Mail", 3, 30, {200, 0, 100, 100}).other("Mail", 4, 30, {300, 0, 100, 100});
  s.other("Chat", 5, 50, {400, 0, 100, 100});
  // The focused application's own entry adds nothing but uses up its place.
  rig->set_recent_windows(recent({{1, 10}, {9, 10}, {3, 30}, {5, 50}}));
  // Limit 3 covers the entries {1, 10}, {9, 10} and {3, 30}. Process 10 gives windows 1 and 2, and
  // the single Mail entry brings in both windows of process 30. Chat stands fourth and stays out.
  EXPECT_EQ(rig->bright_set(s), (std::vector<std::uint32_t>{1, 2, 3, 4}));
}

TEST(ComputeTarget, ExemptWindowsStayBrightAndCanAnchor) {
  auto cfg = testing::engine_settings();
  // The rule says "Notes" and the window belongs to "notes", so the exemption has to match without
  // regard to case.
  cfg.rules = {rule("Notes", config::RuleType::DimExempt)};
  EngineRig rig(cfg, two_displays());
  Scene s("Editor", 101, 10, {0, 0, 400, 400});
  s.other("Mail", 201, 20, {100, 100, 400, 400}).other("notes", 301, 30, {500, 0, 200, 200});
  HighlightTarget t = rig->compute_target(s);
  EXPECT_EQ(t.exempt_wids, std::vector<std::uint32_t>{301});
  EXPECT_EQ(t.rects, (std::vector<Rect>{{0, 0, 400, 400}, {500, 0, 200, 200}}));
  EXPECT_EQ(t.anchor_wid, 301u);  // the lowest bright window
  // The centre of window 301 is (600, 100), which is on L. It lies behind 101 and so takes the
  // place of L's anchor too.
  EXPECT_EQ(t.display_anchors, (std::vector<DisplayAnchor>{{"L", 301}}));
}

// The first enabled rule for the application decides. An enabled pause rule ahead of the exemption
// hides it, a disabled one is passed over, and a trailing space makes the name a different one.
TEST(ComputeTarget, RuleOrderDecidesExemption) {
  struct Case {
    std::string name;
    std::vector<config::AppRule> rules;
    bool exempt;
  };
  const std::vector<Case> cases = {
      {"pause rule first",
       {rule("Notes", config::RuleType::PauseWhenFrontmost), rule("Notes", config::RuleType::DimExempt)},
       false},
      {"disabled pause rule first",
       {rule("Notes", config::RuleType::PauseWhenFrontmost, false), rule("Notes", config::RuleType::DimExempt)},
       true},
      {"trailing space", {rule("Notes ", config::RuleType::DimExempt)}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto cfg = testing::engine_settings();
    cfg.rules = c.rules;
    EngineRig rig(cfg, two_displays());
    Scene s("Editor", 101, 10, {0, 0, 400, 400});
    s.other("Notes", 301, 30, {500, 0, 200, 200});
    // An exempt window makes the list non-empty, hence the negation: exempt = true expects empty()
    // to be false.
    EXPECT_EQ(rig->compute_target(s).exempt_wids.empty(), !c.exempt);
  }
}

TEST(ComputeTarget, CentreOnTheRightEdgeBelongsToTheRightDisplay) {
  EngineRig rig(testing::engine_settings(), two_displays());
  Scene s("Editor", 101, 10, {900, 100, 200, 200});  // centre x = 1000
  // A display contains its left edge but not its right one. Both touch x = 1000, so without this
  // rule the window could belong to two displays or to none.
  EXPECT_EQ(rig->compute_target(s).display_anchors, (std::vector<DisplayAnchor>{{"R", 101}}));
}

TEST(ComputeTarget, FullscreenFocusedWindowIsFirstInBothLists) {
  EngineRig rig(testing::engine_settings(), two_displays());
  const Rect other_fs{1000, 0, 1000, 800};
  Scene s("Player", 101, 10, kLeft);
  s.fullscreen().fullscreen_rect(other_fs);
  HighlightTarget t = rig->compute_target(s);
  EXPECT_EQ(t.rects, (std::vector<Rect>{kLeft, other_fs}));
  // target_anchor_fullscreen() compares the first entries of the two lists, so the focused window
  // has to lead both for the check below to hold.
  EXPECT_EQ(t.fullscreen_rects, (std::vector<Rect>{kLeft, other_fs}));
  EXPECT_TRUE(DimEngine::target_anchor_fullscreen(t));
}

// The anchor rules that read the current target, driven through focus events.
TEST(ComputeTarget, PreviousAnchorStaysWhileItIsBright) {
  EngineRig rig(with_focus(config::FocusMode::SingleWindow, 3), two_displays());
  // Window 1 furthest back, 3 frontmost.
  auto scene = [](std::uint32_t focused) {
    std::map<std::uint32_t, Rect> frames{{1, {0, 0, 100, 100}}, {2, {150, 0, 100, 100}}, {3, {300, 0, 100, 100}}};
    Scene s("App" + std::to_string(focused), focused, static_cast<std::int32_t>(focused * 10), frames[focused]);
    for (std::uint32_t id : {1u, 2u, 3u})
      if (id != focused) s.other("App" + std::to_string(id), id, static_cast<std::int32_t>(id * 10), frames[id]);
    // Fixes the stacking by hand. Otherwise it would follow the order in which the windows were
    // added, which changes with the focused one.
    s.z({3, 2, 1});
    return s;
  };
  // Nothing else has been focused yet, so window 2 is the only bright one and becomes the anchor
  // although it has the focus.
  rig->handle_focus_event(scene(2).event());
  EXPECT_EQ(rig->current_target()->anchor_wid, 2u);
  rig->handle_focus_event(scene(3).event());
  // 2 was the anchor, is still bright and not focused: it stays, although 1 is not bright.
  EXPECT_EQ(rig->current_target()->anchor_wid, 2u);
  rig->handle_focus_event(scene(1).event());
  // Bright: 1, 3, 2. The previous anchor 2 stays although 1 lies further back.
  EXPECT_EQ(rig->current_target()->anchor_wid, 2u);
  rig->handle_focus_event(scene(2).event());
  // The previous anchor is the focused window: the lowest of the others (1).
  EXPECT_EQ(rig->current_target()->anchor_wid, 1u);
}

TEST(ComputeTarget, FocusedDisplayKeepsAnAnchorWhenOnlyTheFocusedWindowIsBrightThere) {
  // Limit 2 keeps the window focused before bright as well, so after two events each display holds
  // exactly one bright window.
  EngineRig rig(with_focus(config::FocusMode::SingleWindow, 2), two_displays());
  auto scene = [](std::uint32_t focused) {
    const Rect a{100, 100, 300, 300};   // on L
    const Rect b{1100, 100, 300, 300};  // on R
    Scene s(focused == 1 ? "A" : "B", focused, focused == 1 ? 10 : 20, focused == 1 ? a : b);
    if (focused == 1)
      s.other("B", 2, 20, b);
    else
      s.other("A", 1, 10, a);
    return s;
  };
  rig->handle_focus_event(scene(1).event());
  rig->handle_focus_event(scene(2).event());
  EXPECT_EQ(rig->current_target()->display_anchors, (std::vector<DisplayAnchor>{{"L", 1}, {"R", 2}}));
  // Focusing A again: on L the previous anchor is the focused window and no
  // other bright window lies there; L keeps A as its anchor instead of being
  // dimmed whole.
  rig->handle_focus_event(scene(1).event());
  EXPECT_EQ(rig->current_target()->display_anchors, (std::vector<DisplayAnchor>{{"L", 1}, {"R", 2}}));
}

TEST(ComputeTarget, AppChangedAfterSwitchingOff) {
  EngineRig rig(testing::engine_settings(), two_displays());
  Scene s("Editor", 101, 10, {0, 0, 100, 100});
  // The event makes the Editor the application of the current target, so computing the same scene
  // again reports no change.
  rig->handle_focus_event(s.event());
  EXPECT_FALSE(rig->compute_target(s).app_changed);
  // Switching off drops the basis of that comparison. After switching on again, the same window
  // counts as a change of application.
  rig->set_enabled(false);
  rig->set_enabled(true);
  EXPECT_TRUE(rig->compute_target(s).app_changed);
}

}  // namespace
}  // namespace tessmar::core::engine
