// The dimming plan: what to change so that an overlay (with its patches)
// dims what it is asked to, at the least repaint. Pure; no X server.
#include <gtest/gtest.h>

#include "platform/x11/dim_plan.hpp"

#include <map>
#include <string>

namespace tessmar::platform::x11 {
namespace {

using R = StackRole;
using Kind = DimPlace::Kind;

// Apart from every application and front window id in the cases, so a plan that names the overlay
// as a sibling can't pass by coincidence.
constexpr Window kOverlay = 100;
const Box kFrame{0, 0, 1920, 1080};
const Box kSmall{100, 100, 300, 200};  // every application window here, unless said
// Starts at x 2000, past the right edge of `kFrame` at 1920, so the two boxes share no pixel and
// the overlay has nothing to dim there.
const Box kOther{2000, 100, 300, 200};  // on another display

// Leaves the client unset, so a `Front` entry built here stands for a window nobody manages: the
// plan must not name it in `lift`.
StackEntry app(Window w, Box box = kSmall, R role = R::Normal) { return {w, role, box, false}; }
// The box stays empty because the plan is given the overlay's box as `frame` and each patch's box
// in its `PatchState`.
StackEntry own(Window w) { return {w, R::Overlay, {}, false}; }
// A window of the front layers the manager manages: its frame and client.
StackEntry managed_front(Window frame, Window client, Box box = kSmall, bool kept_below = false) {
  // Frame and client get different ids (9 and 90 in the cases) so that a mix-up shows: the
  // stacking order holds the frame, while `lift` must name the client.
  return {frame, R::Front, box, false, client, kept_below};
}

// One row: a stacking order, the place asked for and the plan that must come out. `mapped` and
// `usable` stand last so that only the rows about a hidden or fading overlay spell them out.
struct Case {
  const char* name;
  std::vector<StackEntry> view;  // bottom to top
  DimPlace place;
  std::vector<PatchState> patches;
  DimPlan expected;
  bool mapped = true;
  bool usable = true;
};

DimPlan restack(Window sibling, bool below, std::vector<std::size_t> park = {}) {
  DimPlan plan;
  plan.restack = true;
  plan.sibling = sibling;
  plan.below = below;
  plan.park = std::move(park);
  return plan;
}

// Takes a plan to add to, since raising front windows can go along with a restack or with new
// patches.
DimPlan lift(std::vector<Window> clients, Window above, DimPlan plan = {}) {
  plan.lift = std::move(clients);
  plan.lift_above = above;
  return plan;
}

// An empty slot in a placement stands for a new patch; a number, there as in `park`, is an index
// into the row's `patches`, not a window id.
DimPlan patch(std::vector<DimPlan::Placement> place, std::vector<std::size_t> park = {}) {
  DimPlan plan;
  plan.place = std::move(place);
  plan.park = std::move(park);
  return plan;
}

TEST(DimPlan, PatchesStandInForTheOverlayWhereTheyCostLess) {
  // 1900 x 1000 is 1,900,000 pixels, about 92% of the frame's 2,073,600 and so above the default
  // share of 0.5. A `kSmall` window is 60,000, about 3%.
  const Box big{0, 0, 1900, 1000};
  // Lies clear of `kSmall`, so the window above it in its row does not cover it.
  const Box see_through_box{500, 500, 300, 200};
  StackEntry see_through = app(3, see_through_box);
  see_through.see_through = true;
  // In the second row window 1 is already under the overlay, window 3 is to stay bright, and only
  // window 2 between them needs a patch. In the third, slot 1 is taken over slot 0 because its 300
  // x 200 matches window 2 and needs no resize. Where window 5 slipped in, only slot 0 moves: once
  // it is back above window 2, slot 1 is directly above window 5 again.
  const std::vector<Case> cases{
      {"directly below the window: nothing", {app(1), own(kOverlay), app(2)}, {Kind::Below, 2}, {}, {}},
      {"the window left, raised over by the new one: a new patch",
       {app(1), own(kOverlay), app(2), app(3)},
       {Kind::Below, 3},
       {},
       patch({{std::nullopt, 2, kSmall}})},
      {"a patch of the right size off screen is taken",
       {app(1), own(kOverlay), app(2), own(50), own(51), app(3)},
       {Kind::Below, 3},
       {{50, {-400, -300, 200, 100}, None}, {51, {-400, -300, 300, 200}, None}},
       patch({{1, 2, kSmall}})},
      {"the new window's patch, left below it, moves to the window left",
       {own(kOverlay), own(50), app(2), app(3)},
       {Kind::Below, 3},
       {{50, kSmall, 3}},
       patch({{0, 2, kSmall}})},
      {"patches in place stay",
       {own(kOverlay), app(2), own(50), app(3), own(51), app(4)},
       {Kind::Below, 4},
       {{50, kSmall, 2}, {51, kSmall, 3}},
       {}},
      {"a patch no window needs goes off screen",
       {own(kOverlay), own(50), app(2)},
       {Kind::Below, 2},
       {{50, kSmall, 3}},
       patch({}, {0})},
      {"a window that slipped between a window and its patch: the patch goes back",
       {own(kOverlay), app(2), app(5), own(50), own(51), app(4)},
       {Kind::Below, 4},
       {{50, kSmall, 2}, {51, kSmall, 5}},
       patch({{0, 2, kSmall}})},
      {"a window of another display needs no patch", {own(kOverlay), app(2, kOther), app(3)}, {Kind::Below, 3}, {}, {}},
      {"a window off screen needs no patch",
       {own(kOverlay), app(2, kSmall, R::Unmapped), app(3)},
       {Kind::Below, 3},
       {},
       {}},
      {"the overlay above the window: restacked",
       {app(1), own(kOverlay), app(2)},
       {Kind::Below, 1},
       {},
       restack(1, true)},
      {"not on screen: restacked", {app(1), own(kOverlay), app(2)}, {Kind::Below, 2}, {}, restack(2, true), false},
      {"fading: restacked, patches off screen",
       {own(kOverlay), app(2), own(50), app(3), app(4)},
       {Kind::Below, 4},
       {{50, kSmall, 2}},
       restack(4, true, {0}),
       true,
       false},
      {"a see-through window: restacked", {own(kOverlay), see_through, app(4)}, {Kind::Below, 4}, {}, restack(4, true)},
      {"a window too large for a patch: restacked",
       {own(kOverlay), app(2, big), app(3)},
       {Kind::Below, 3},
       {},
       restack(3, true)},
      {"in front: a window raised over the overlay gets a patch",
       {app(1), own(kOverlay), app(2), app(9, {0, 0, 1920, 30}, R::Front)},
       {Kind::Front, None},
       {},
       patch({{std::nullopt, 2, kSmall}})},
      {"in front: below the docks, nothing",
       {app(1), own(kOverlay), app(9, kSmall, R::Front)},
       {Kind::Front, None},
       {},
       {}},
      {"in front: a dock below the overlay: restacked above the top window",
       {app(1), app(9, kSmall, R::Front), own(kOverlay)},
       {Kind::Front, None},
       {},
       restack(1, false)},
      {"in front: a notification the manager stacks below the top window is raised",
       {managed_front(9, 90), app(1), own(kOverlay)},
       {Kind::Front, None},
       {},
       lift({90}, 1)},
      {"in front, restacked: the front windows below the top window are raised",
       {own(kOverlay), managed_front(9, 90), managed_front(8, 80), app(2, big)},
       {Kind::Front, None},
       {},
       lift({90, 80}, 2, restack(2, false))},
      {"in front, patched: a front window covered by the top window is raised",
       {own(kOverlay), managed_front(9, 90), app(2)},
       {Kind::Front, None},
       {},
       lift({90}, 2, patch({{std::nullopt, 2, kSmall}}))},
      {"in front: a front window above the top window is not raised",
       {app(1), managed_front(9, 90), own(kOverlay)},
       {Kind::Front, None},
       {},
       restack(1, false)},
      {"in front: one kept below the others is not raised",
       {managed_front(9, 90, kSmall, true), app(1), own(kOverlay)},
       {Kind::Front, None},
       {},
       {}},
      {"in front: one nobody manages is not raised",
       {app(9, kSmall, R::Front), app(1), own(kOverlay)},
       {Kind::Front, None},
       {},
       {}},
      {"in front: one on another display is not raised",
       {managed_front(9, 90, kOther), app(1), own(kOverlay)},
       {Kind::Front, None},
       {},
       {}},
      {"below a window: a front window below it is not raised",
       {managed_front(9, 90), app(1), own(kOverlay), app(2)},
       {Kind::Below, 2},
       {},
       {}},
  };
  // The rows share one test, so each check carries the row's name and none stops the loop: a
  // single run reports every row that differs.
  for (const auto& c : cases) {
    // Scope and limits are left at their defaults: `Full`, 32 patches and half the frame's area.
    const DimPlan got = plan_dimming(c.view, kOverlay, kFrame, c.mapped, c.usable, c.place, c.patches);
    EXPECT_EQ(got.restack, c.expected.restack) << c.name;
    // `sibling` and `below` have a meaning only for a restack, so they are not compared otherwise.
    if (c.expected.restack) {
      EXPECT_EQ(got.sibling, c.expected.sibling) << c.name;
      EXPECT_EQ(got.below, c.expected.below) << c.name;
    }
    EXPECT_EQ(got.place, c.expected.place) << c.name;
    EXPECT_EQ(got.park, c.expected.park) << c.name;
    // The order counts as well: clients are expected bottom to top as in the view, so 90 comes
    // before 80.
    EXPECT_EQ(got.lift, c.expected.lift) << c.name;
    // Compared in every row, so a plan that raises nothing must leave this at `None`.
    EXPECT_EQ(got.lift_above, c.expected.lift_above) << c.name;
    EXPECT_FALSE(got.sibling_missing) << c.name;
  }
}

// The manager raised window 3 (the focus moves to it) over its own patch:
// the patch shows nothing, so a repair leaves it; the program's ordering
// below window 3 then moves it to window 2, the window left, rather than
// taking the patch that waits off screen and parking this one.
TEST(DimPlan, APatchHiddenByItsRaisedWindowWaitsForTheWindowLeft) {
  const std::vector<StackEntry> raised{own(kOverlay), own(50), app(2), app(3)};
  // Slot 1 has the very size window 2 needs, so it would be a fitting choice too; the last plan
  // below must still prefer slot 0, which is on screen.
  const std::vector<PatchState> patches{{50, kSmall, 3}, {51, {-400, -300, 300, 200}, None}};
  // With the overlay asked below window 2, windows 2 and 3 both stay bright and slot 0 serves no
  // window. It may stay only because window 3, with the same box, covers it whole.
  const DimPlan repair =
      plan_dimming(raised, kOverlay, kFrame, true, true, {Kind::Below, 2}, patches, DimScope::Repair);
  EXPECT_TRUE(repair.nothing_to_do());
  // Same order and place as the repair; the scope alone makes the difference.
  const DimPlan full = plan_dimming(raised, kOverlay, kFrame, true, true, {Kind::Below, 2}, patches, DimScope::Full);
  EXPECT_EQ(full.park, (std::vector<std::size_t>{0}));
  // Asked below window 3, window 2 now stands between the overlay and the bright window, so it
  // needs the patch.
  const DimPlan next = plan_dimming(raised, kOverlay, kFrame, true, true, {Kind::Below, 3}, patches, DimScope::Full);
  EXPECT_EQ(next.place, (std::vector<DimPlan::Placement>{{0, 2, kSmall}}));
  EXPECT_TRUE(next.park.empty());
  // Moved away, the window no longer hides its patch: a repair takes it off screen.
  const std::vector<StackEntry> moved{own(kOverlay), own(50), app(2), app(3, {700, 500, 300, 200})};
  // Window 3 now begins at x 700 while the patch still spans 100 to 400, so the patch would show.
  EXPECT_EQ(plan_dimming(moved, kOverlay, kFrame, true, true, {Kind::Below, 2}, patches, DimScope::Repair).park,
            (std::vector<std::size_t>{0}));
}

TEST(DimPlan, LimitsAndAMissingSibling) {
  std::vector<StackEntry> view{own(kOverlay)};
  // Six windows of 20 x 20, 2,400 pixels in all, stay far below the area limit, so only the count
  // of patches can decide here. The last one ends at x 90, short of window 20 at x 100.
  for (Window w = 2; w < 8; ++w) view.push_back(app(w, {static_cast<int>(w) * 10, 0, 20, 20}));
  view.push_back(app(20));
  const DimPlan within = plan_dimming(view, kOverlay, kFrame, true, true, {Kind::Below, 20}, {});
  EXPECT_EQ(within.place.size(), 6u);
  // Six patches are needed and five allowed: the plan turns to the restack as a whole instead of
  // placing the first five.
  const DimPlan beyond =
      plan_dimming(view, kOverlay, kFrame, true, true, {Kind::Below, 20}, {}, DimScope::Full, {.max_patches = 5});
  EXPECT_TRUE(beyond.restack);
  // No entry of the view has the id 77.
  const DimPlan missing = plan_dimming(view, kOverlay, kFrame, true, true, {Kind::Below, 77}, {});
  EXPECT_TRUE(missing.sibling_missing);
  // A missing sibling must not fall back to a restack, which with no sibling would put the overlay
  // on top of everything.
  EXPECT_TRUE(missing.nothing_to_do());
}

}  // namespace
}  // namespace tessmar::platform::x11
