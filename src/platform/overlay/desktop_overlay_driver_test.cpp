/*
 * Plays engine calls against the driver on a simulated desktop and checks the recorded window
 * calls, the window order, the log lines and the pair state. Driver calls only queue tasks, so
 * nothing can be checked until the loop has run; the Rig helpers post and run it in one step. Each
 * display has a pair of windows, a and b: one is shown, and the other is the spare that the next
 * fade brings in. Much of the expected output follows from which of the two is the spare at that
 * moment.
 */
#include "platform/overlay/desktop_overlay_driver.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <thread>

#include "platform/overlay/swap_member.hpp"
#include "support/platform/overlay/overlay_scene.hpp"

namespace tessmar::platform::overlay::test {
namespace {

using core::displays::DisplaySettings;
using core::engine::DisplayAnchor;
using core::engine::HighlightTarget;
using Strings = std::vector<std::string>;

// Without an override the display follows the driver's overall intensity, which starts at 40 here
// and shows up as an opacity of 0.4.
DisplaySettings display(std::string id, Rect frame, std::array<std::uint8_t, 3> color,
                        std::optional<std::uint8_t> intensity_override = std::nullopt) {
  DisplaySettings d;
  d.id = std::move(id);
  d.frame = frame;
  d.color = color;
  d.intensity_override = intensity_override;
  return d;
}

// Colour bytes reach the window as fractions of 255, so this red is expected as "srgb(1, 0, 0,
// 1)".
const DisplaySettings kRed1 = display("1", kDisplay1, {255, 0, 0});
const DisplaySettings kBlue2 = display("2", kDisplay2, {0, 0, 255});

// The bright rectangle is the same for every target built here; tests vary the anchor window, the
// anchors per display, the fullscreen rectangles and the app_changed flag.
HighlightTarget target(std::uint32_t anchor, std::vector<DisplayAnchor> anchors = {}, std::vector<Rect> fullscreen = {},
                       bool app_changed = true) {
  HighlightTarget t;
  t.rects = {Rect{100, 100, 800, 600}};
  t.anchor_wid = anchor;
  t.display_anchors = std::move(anchors);
  t.fullscreen_rects = std::move(fullscreen);
  t.app_changed = app_changed;
  return t;
}

// A copy of the pair fields that the tests compare. The state itself may only be read inside an
// inspect task, under the lock, so the values are taken out and checked later. `spare` is the
// index of the member the next fade brings in: 0 for a, 1 for b.
struct PairView {
  bool visible = false;
  bool refresh = false;
  int spare = 0;
  std::optional<std::uint32_t> anchor;
  std::optional<std::uint8_t> intensity_override;
  bool operator==(const PairView&) const = default;
};

// A scene with a driver whose raise calls are recorded.
struct Rig : Scene {
  // The callback stands in for the real raise: it records its arguments and answers raise_answer,
  // so a test chooses the count that the driver reports.
  Rig()
      : driver(desk, [this](std::int32_t pid, const std::vector<std::uint32_t>& wids) {
          raised.push_back({pid, wids});
          return raise_answer;
        }) {}

  void reconcile(std::vector<DisplaySettings> displays) {
    driver.reconcile_displays(std::move(displays));
    loop.run_pending();
  }
  void retarget(std::optional<HighlightTarget> t, bool animate = true) {
    driver.retarget(std::move(t), animate);
    loop.run_pending();
  }
  // Both displays, dimmed around window 101.
  void shown_around_101() {
    // Leaves member b of both pairs shown at 0.4 and member a as the spare. Clearing the calls and
    // logs afterwards means that later checks see only what the test itself causes.
    reconcile({kRed1, kBlue2});
    retarget(target(101));
    desk.clear_overlay_calls();
    logs.clear();
  }

  // The reader writes to a local by reference, which works because run_pending runs it before this
  // returns. After a failed task the reader is skipped and the map comes back empty.
  std::map<std::string, PairView> pairs() {
    std::map<std::string, PairView> out;
    driver.inspect([&](const OverlayInner& inner) {
      for (const auto& [id, p] : inner.pairs) out[id] = {p.visible, p.refresh, p.spare, p.anchor, p.intensity_override};
    });
    loop.run_pending();
    return out;
  }
  int intensity() {
    // Stays -1 if the reader did not run, a value no real intensity can have.
    int out = -1;
    driver.inspect([&](const OverlayInner& inner) { out = inner.intensity; });
    loop.run_pending();
    return out;
  }
  // A retarget that matches the previous one logs no such line, so the number of lines tells which
  // path was taken.
  Strings retarget_lines() const {
    Strings out;
    for (const auto& m : logs.messages(log::Level::Info))
      if (m.starts_with("overlay retarget: ")) out.push_back(m);
    return out;
  }
  double alpha(const std::string& label) const { return desk.overlay(label)->alpha; }
  // Leaves out cross_fade, so a test in which one member replaces the other can still expect 0
  // here.
  std::size_t alpha_calls() const { return count_calls("set_alpha") + count_calls("set_alpha_animated"); }

  std::vector<std::pair<std::int32_t, std::vector<std::uint32_t>>> raised;
  std::size_t raise_answer = 0;
  // Declared last, so it is built after the fields its callback uses and destroyed before them.
  // Its destructor posts to the loop in the Scene base, which is still alive at that point.
  DesktopOverlayDriver driver;
};

// Rig is a base class so that the tests can use its helpers directly. The table tests make a fresh
// Rig for each case instead, so no case inherits windows from another.
class Driver : public ::testing::Test, public Rig {
 protected:
  ThrottleClock clock;
};

// The calls each new window gets, in order. The opacity is 0 before the window is put on screen,
// so nothing is visible in the moment before order_out takes it off again.
const Strings kBuildSetUp = {"set_opaque false",
                             "set_background_color clear",
                             "set_has_shadow false",
                             "set_ignores_mouse_events true",
                             "set_collection_behavior 337",
                             "set_alpha 0",
                             "order_front_regardless",
                             "order_out"};

// The whole expected history of a window that was built and not used yet; tests append the calls
// that follow.
Strings built(const std::string& frame) {
  Strings s{"build " + frame};
  s.insert(s.end(), kBuildSetUp.begin(), kBuildSetUp.end());
  return s;
}

// The engine thread drops the driver as the engine ends: the overlay windows
// are the main thread's, and end there.
TEST(DriverEnd, ADriverDroppedOnAnotherThreadLeavesItsWindowsToTheMainLoop) {
  ThrottleClock clock;
  Scene scene;
  auto driver = std::make_unique<DesktopOverlayDriver>(scene.desk);
  driver->reconcile_displays({kRed1});
  // Shows the pair first, so the driver ends while one of its two windows is in use.
  driver->retarget(target(101), false);
  scene.loop.run_pending();
  ASSERT_EQ(scene.desk.overlays().size(), 2u);
  std::thread engine([&] { driver.reset(); });
  engine.join();
  // The driver is gone, but its destructor only posted the state to the loop, so the windows still
  // exist.
  for (const auto& o : scene.desk.overlays()) EXPECT_FALSE(o.released) << o.label;
  // Exactly one task is waiting: the one that drops the last reference to the state.
  EXPECT_EQ(scene.loop.run_pending(), 1u);
  for (const auto& o : scene.desk.overlays()) EXPECT_TRUE(o.released) << o.label;
  EXPECT_EQ(scene.desk.off_main_thread_calls(), 0u);
}

TEST_F(Driver, ReconcileBuildsAHiddenPairPerDisplay) {
  reconcile({kRed1, kBlue2});
  EXPECT_EQ(calls_of("overlay-1-a"), built("0 0 1512 982"));
  EXPECT_EQ(calls_of("overlay-2-b"), built("1512 0 1920 1080"));
  EXPECT_EQ(logs.messages(log::Level::Info), (Strings{"overlay reconcile: 2 display(s), sandwich state invalidated",
                                                      "overlay window created: overlay-1-a at (0, 0) 1512x982",
                                                      "overlay window created: overlay-1-b at (0, 0) 1512x982",
                                                      "overlay window created: overlay-2-a at (1512, 0) 1920x1080",
                                                      "overlay window created: overlay-2-b at (1512, 0) 1920x1080"}));
  // The new windows do not appear in the order, because the set-up ends by taking them off screen.
  EXPECT_EQ(desk.z_order(), (std::vector<std::int64_t>{101, 102, 201, 202}));
  // A fresh pair is hidden, is marked for a refresh and has b as its spare, which is why the first
  // fade brings in b.
  const PairView fresh{false, true, 1, std::nullopt, std::nullopt};
  EXPECT_EQ(pairs(), (std::map<std::string, PairView>{{"1", fresh}, {"2", fresh}}));
  auto state = desk.overlay("overlay-1-b");
  EXPECT_FALSE(state->opaque);
  EXPECT_TRUE(state->ignores_mouse);
  EXPECT_EQ(state->collection_behavior, 337u);
}

TEST_F(Driver, OperationsPostOneTaskEachFromTheEngineThread) {
  std::thread engine([&] {
    driver.reconcile_displays({kRed1});
    driver.set_animation_duration(0.5);
    driver.retarget(target(101), true);
    driver.set_intensity(60);
    driver.reassert();
    driver.hide_all(false);
  });
  engine.join();
  // Six calls make six tasks, and no window is built before the loop runs.
  EXPECT_EQ(loop.pending(), 6u);
  EXPECT_TRUE(desk.overlays().empty());
  loop.run_pending();
  EXPECT_EQ(desk.off_main_thread_calls(), 0u);
  // Each operation leaves its mark on member b in posting order. The duration of 0.5 appears in
  // the fade of the retarget, intensity 60 becomes opacity 0.6, the reassert repeats the ordering,
  // and the hide without animation sets 0 directly.
  Strings expected = built("0 0 1512 982");
  expected.insert(expected.end(),
                  {"set_background_color srgb(1, 0, 0, 1)", "order_window below 101", "set_alpha_animated 0.4 0.5",
                   "set_alpha 0.6", "order_window below 101", "set_alpha 0"});
  EXPECT_EQ(calls_of("overlay-1-b"), expected);
}

TEST_F(Driver, FirstRetargetCrossFadesEveryPairInWithMemberB) {
  reconcile({kRed1, kBlue2});
  desk.clear_overlay_calls();
  retarget(target(101));
  // "full(first)" marks a pair that was not visible before and therefore fades in.
  EXPECT_EQ(retarget_lines(), Strings{"overlay retarget: wid=Some(101) dim_all=false app_changed=true animate=true "
                                      "[1=full(first) 2=full(first)] anchors=0"});
  // The colour and the place in the window order are set while the window is still at opacity 0;
  // only then does the fade start, with the default duration of 0.18 seconds.
  EXPECT_EQ(calls_of("overlay-1-b"), (Strings{"set_background_color srgb(1, 0, 0, 1)", "order_window below 101",
                                              "set_alpha_animated 0.4 0.18"}));
  EXPECT_EQ(calls_of("overlay-2-b"), (Strings{"set_background_color srgb(0, 0, 1, 1)", "order_window below 101",
                                              "set_alpha_animated 0.4 0.18"}));
  // Member a was never shown, so there is nothing to fade out and it gets no call.
  EXPECT_TRUE(calls_of("overlay-1-a").empty());
  EXPECT_TRUE(directly_below("overlay-1-b", 101));
  // Without anchors per display, the overlay of display 2 also goes below the target's own anchor
  // window.
  EXPECT_TRUE(directly_below("overlay-2-b", 101));
  EXPECT_EQ(alpha("overlay-1-b"), 0.4);
  EXPECT_EQ(alpha("overlay-1-a"), 0.0);
  // The spare has moved from 1 to 0: b is shown now, and a is next.
  const PairView shown{true, false, 0, 101u, std::nullopt};
  EXPECT_EQ(pairs(), (std::map<std::string, PairView>{{"1", shown}, {"2", shown}}));
}

TEST_F(Driver, FocusMovingOnAVisiblePairReordersSilently) {
  shown_around_101();
  retarget(target(102, {}, {}, false), false);
  EXPECT_EQ(retarget_lines(), Strings{"overlay retarget: wid=Some(102) dim_all=false app_changed=false animate=false "
                                      "[1=silent 2=silent] anchors=0"});
  // The shown member stays and is only moved in the window order; neither colour nor opacity is
  // set again.
  EXPECT_EQ(calls_of("overlay-1-b"), Strings{"order_window below 102"});
  EXPECT_EQ(alpha_calls(), 0u);
  EXPECT_TRUE(directly_below("overlay-1-b", 102));
  EXPECT_TRUE(directly_below("overlay-2-b", 102));
  EXPECT_EQ(pairs()["1"].anchor, 102u);
}

TEST_F(Driver, AfterAReconcileTheSameTargetCrossFadesToTheNewColour) {
  shown_around_101();
  reconcile({display("1", kDisplay1, {0, 255, 0}), kBlue2});
  desk.clear_overlay_calls();
  retarget(target(101));
  // Only the display whose colour changed cross-fades; the other keeps its place.
  EXPECT_EQ(retarget_lines(), Strings{"overlay retarget: wid=Some(101) dim_all=false app_changed=true animate=true "
                                      "[1=full(reorder) 2=silent] anchors=0"});
  // The new colour goes onto the invisible spare, which then replaces b. Setting it on b would
  // change the colour on screen in one jump.
  EXPECT_EQ(calls_of("overlay-1-a"), (Strings{"set_background_color srgb(0, 1, 0, 1)", "order_window below 101",
                                              "cross_fade 0.4 0.18 from overlay-1-b"}));
  EXPECT_EQ(calls_of("overlay-1-b"), Strings{"cross_fade_out 0 0.18"});
  EXPECT_EQ(calls_of("overlay-2-b"), Strings{"order_window below 101"});
  EXPECT_EQ(alpha_calls(), 0u);
  EXPECT_TRUE(directly_below("overlay-1-a", 101));
  // The members have swapped roles: a is shown, and b is the spare again.
  EXPECT_EQ(pairs()["1"], (PairView{true, false, 1, 101u, std::nullopt}));
}

TEST_F(Driver, ADisplayOpacityOfItsOwnCrossFadesOnlyThatDisplay) {
  shown_around_101();
  // Same colour, but an override of 70 where there was none: a different opacity alone is enough
  // to bring in the spare, here at 0.7.
  reconcile({display("1", kDisplay1, {255, 0, 0}, 70), kBlue2});
  desk.clear_overlay_calls();
  retarget(target(101));
  EXPECT_EQ(calls_of("overlay-1-a"), (Strings{"set_background_color srgb(1, 0, 0, 1)", "order_window below 101",
                                              "cross_fade 0.7 0.18 from overlay-1-b"}));
  EXPECT_EQ(calls_of("overlay-2-a"), Strings{});
}

// Settings saved unchanged (an edit that sends the same target again, the
// intensity slider let go) change nothing on screen: no window moves, no
// opacity changes, the overlays are ordered where they stand.
TEST_F(Driver, AReconcileWithTheSameSettingsChangesNothingOnScreen) {
  shown_around_101();
  reconcile({kRed1, kBlue2});
  // The reconcile itself makes no window call when the settings are equal.
  EXPECT_EQ(desk.overlay_calls().size(), 0u);
  retarget(target(101));
  EXPECT_EQ(alpha_calls(), 0u);
  EXPECT_EQ(count_calls("cross_fade"), 0u);
  EXPECT_EQ(count_calls("set_background_color"), 0u);
  EXPECT_EQ(calls_of("overlay-1-b"), Strings{"order_window below 101"});
  // The target is the same as before, yet a line is logged: the reconcile made the driver forget
  // the last target. The full path runs, finds both pairs unchanged in look and only orders them.
  EXPECT_EQ(
      retarget_lines().back(),
      "overlay retarget: wid=Some(101) dim_all=false app_changed=true animate=true [1=silent 2=silent] anchors=0");
}

TEST_F(Driver, AReconcileWithAMovedDisplayOnlyMovesAndResizesItsWindows) {
  shown_around_101();
  // The top edge moves down by 25 and the height shrinks by the same amount, 982 - 25 = 957, so
  // the bottom edge stays where it was.
  reconcile({display("1", Rect{0, 25, 1512, 957}, {255, 0, 0}), kBlue2});
  EXPECT_EQ(calls_of("overlay-1-a"), (Strings{"set_position 0 25", "set_size 1512 957"}));
  EXPECT_EQ(calls_of("overlay-2-b"), Strings{});
  EXPECT_EQ(count_calls("build"), 0u);
  EXPECT_EQ(alpha_calls(), 0u);
  EXPECT_EQ(logs.messages(log::Level::Info), Strings{"overlay reconcile: 2 display(s), sandwich state invalidated"});
  // The shown member keeps its colour and alpha; the next retarget only orders it.
  EXPECT_EQ(alpha("overlay-1-b"), 0.4);
  // The reconcile clears the remembered anchor but keeps the pair visible and asks for no refresh,
  // since colour and opacity did not change.
  EXPECT_EQ(pairs()["1"], (PairView{true, false, 0, std::nullopt, std::nullopt}));
}

TEST_F(Driver, NoTargetDimsEveryDisplayInFrontOfAllWindows) {
  reconcile({kRed1, kBlue2});
  retarget(std::nullopt);
  EXPECT_EQ(retarget_lines(), Strings{"overlay retarget: wid=None dim_all=true app_changed=false animate=true "
                                      "[1=full(first) 2=full(first)] anchors=0"});
  // The pairs are brought to the front one after the other, so the one of display 2, handled last,
  // ends up on top of the one of display 1.
  EXPECT_EQ(z_index(number_of("overlay-2-b")), 0u);
  EXPECT_EQ(z_index(number_of("overlay-1-b")), 1u);
  EXPECT_EQ(pairs()["1"].anchor, std::nullopt);

  retarget(target(101));
  desk.clear_overlay_calls();
  retarget(std::nullopt);
  // Going from a target back to none moves the shown member in front of all windows without a
  // fade, as its look stays the same.
  EXPECT_EQ(calls_of("overlay-1-b"), Strings{"order_front_regardless"});
  EXPECT_EQ(alpha_calls(), 0u);
  EXPECT_EQ(retarget_lines().back(),
            "overlay retarget: wid=None dim_all=true app_changed=false animate=true "
            "[1=silent 2=silent] anchors=0");
}

TEST_F(Driver, DisplayAnchorsChooseEachDisplaysWindow) {
  reconcile({kRed1, kBlue2});
  // Once the list of display anchors has an entry, a display missing from it does not fall back to
  // the target's anchor window: its overlay goes in front of everything.
  retarget(target(101, {{"1", 101}}));
  EXPECT_TRUE(directly_below("overlay-1-b", 101));
  EXPECT_EQ(z_index(number_of("overlay-2-b")), 0u);  // display 2 wholly dimmed
  EXPECT_EQ(pairs()["2"].anchor, std::nullopt);
  EXPECT_TRUE(retarget_lines().back().ends_with("anchors=1"));

  // With an entry for each display, each overlay goes below the window named for its own display.
  retarget(target(101, {{"1", 101}, {"2", 201}}));
  EXPECT_TRUE(directly_below("overlay-1-b", 101));
  EXPECT_TRUE(directly_below("overlay-2-b", 201));
  EXPECT_EQ(pairs()["2"].anchor, 201u);
}

TEST_F(Driver, AFullscreenWindowCentredOnTheSharedEdgeHidesDisplayTwoOnly) {
  shown_around_101();
  // The centre is 1012 + 1000 / 2 = 1512. That is the left edge of display 2 and one past the last
  // column of display 1, so the rectangle counts for display 2 alone.
  const auto covered = target(101, {}, {Rect{1012, 0, 1000, 982}});  // centre x = 1512
  retarget(covered);
  EXPECT_EQ(retarget_lines().back(),
            "overlay retarget: wid=Some(101) dim_all=false app_changed=true animate=true "
            "[1=silent 2=fullscreen] anchors=0");
  // Both members are sent to 0, also a, which was already there. Hiding does not depend on which
  // of the two is shown.
  EXPECT_EQ(calls_of("overlay-2-a"), Strings{"set_alpha_animated 0 0.18"});
  EXPECT_EQ(calls_of("overlay-2-b"), Strings{"set_alpha_animated 0 0.18"});
  // Hiding clears the anchor but leaves the spare at 0, so a is the member that comes in next.
  EXPECT_EQ(pairs()["2"], (PairView{false, false, 0, std::nullopt, std::nullopt}));

  // A pair is hidden, so the same target runs the full path again; the
  // hidden pair stays hidden without fading.
  desk.clear_overlay_calls();
  retarget(covered);
  EXPECT_EQ(retarget_lines().size(), 2u);
  EXPECT_TRUE(calls_of("overlay-2-a").empty());
  EXPECT_TRUE(calls_of("overlay-2-b").empty());

  // Without the fullscreen rectangle, display 2 fades in again as if for the first time, while
  // display 1 is only ordered.
  retarget(target(101));
  EXPECT_TRUE(retarget_lines().back().ends_with("[1=silent 2=full(first)] anchors=0"));
  EXPECT_EQ(alpha("overlay-2-a"), 0.4);
}

TEST_F(Driver, HideAllThenTheSameTargetCrossFadesAgain) {
  shown_around_101();
  driver.hide_all(true);
  loop.run_pending();
  for (const auto* label : {"overlay-1-a", "overlay-1-b", "overlay-2-a", "overlay-2-b"})
    EXPECT_EQ(calls_of(label), Strings{"set_alpha_animated 0 0.18"}) << label;
  // The spare stays 0 through the hide, so the next target brings in a although b was the last one
  // shown.
  EXPECT_EQ(pairs()["1"], (PairView{false, false, 0, std::nullopt, std::nullopt}));

  desk.clear_overlay_calls();
  retarget(target(101));
  EXPECT_TRUE(retarget_lines().back().ends_with("[1=full(first) 2=full(first)] anchors=0"));
  EXPECT_EQ(calls_of("overlay-1-a"), (Strings{"set_background_color srgb(1, 0, 0, 1)", "order_window below 101",
                                              "set_alpha_animated 0.4 0.18"}));
  EXPECT_TRUE(calls_of("overlay-1-b").empty());

  desk.clear_overlay_calls();
  // Without animation the opacity is set in one step instead of over the fade duration.
  driver.hide_all(false);
  loop.run_pending();
  EXPECT_EQ(calls_of("overlay-1-a"), Strings{"set_alpha 0"});
}

// A retarget is skipped as unchanged when the anchor window, the display anchors and the
// fullscreen rectangles all equal the previous ones. Each case changes one part of a base target
// and checks which path the second retarget takes.
TEST(DriverUnchangedTest, OnlyAMatchingSignatureSkipsTheFullPath) {
  // The fullscreen rectangle lies outside both displays, so it hides no pair. It has to, because a
  // hidden pair would force the full path even for an equal target.
  const auto base = target(101, {{"1", 101}, {"2", 201}}, {Rect{5000, 5000, 10, 10}});
  struct Case {
    const char* name;
    std::optional<HighlightTarget> next;
    bool unchanged;
  };
  // Edits a copy, so every case starts from the same base.
  const auto with = [&](const std::function<void(HighlightTarget&)>& edit) {
    auto t = base;
    edit(t);
    return std::optional<HighlightTarget>(t);
  };
  const std::vector<Case> cases = {
      {"the same target", base, true},
      {"only app_changed differs", with([](HighlightTarget& t) { t.app_changed = false; }), true},
      {"only the bright rectangles differ", with([](HighlightTarget& t) { t.rects.clear(); }), true},
      {"another anchor", with([](HighlightTarget& t) { t.anchor_wid = 102; }), false},
      {"no target", std::nullopt, false},
      {"another fullscreen rectangle", with([](HighlightTarget& t) { t.fullscreen_rects[0].width = 11; }), false},
      {"no fullscreen rectangle", with([](HighlightTarget& t) { t.fullscreen_rects.clear(); }), false},
      {"another display anchor window", with([](HighlightTarget& t) { t.display_anchors[1].wid = 202; }), false},
      {"another display anchor id", with([](HighlightTarget& t) { t.display_anchors[1].display_id = "3"; }), false},
      {"fewer display anchors", with([](HighlightTarget& t) { t.display_anchors.pop_back(); }), false},
  };
  log::set_stdout_enabled(false);
  ThrottleClock clock;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    r.reconcile({kRed1, kBlue2});
    r.retarget(base);
    r.desk.clear_overlay_calls();
    r.logs.clear();
    r.retarget(c.next);
    // The full path logs one line and the unchanged path none.
    EXPECT_EQ(r.retarget_lines().size(), c.unchanged ? 0u : 1u);
    if (c.unchanged) {
      EXPECT_EQ(r.alpha_calls(), 0u);
      // Even an unchanged target puts the shown members back in their places, each below the
      // window of its own display; only the rest of the work is skipped.
      EXPECT_EQ(r.calls_of("overlay-1-b"), Strings{"order_window below 101"});
      EXPECT_EQ(r.calls_of("overlay-2-b"), Strings{"order_window below 201"});
    }
  }
}

TEST_F(Driver, ASignatureOfNoTargetIsUnchangedToo) {
  reconcile({kRed1, kBlue2});
  retarget(std::nullopt);
  desk.clear_overlay_calls();
  logs.clear();
  retarget(std::nullopt);
  EXPECT_TRUE(retarget_lines().empty());
  // With no target, the unchanged path still brings the overlay to the front again.
  EXPECT_EQ(calls_of("overlay-1-b"), Strings{"order_front_regardless"});
}

TEST_F(Driver, WithoutPairsRetargetLogsAnEmptyList) {
  retarget(target(101));
  retarget(target(101));  // never unchanged without pairs
  EXPECT_EQ(retarget_lines(),
            Strings(2, "overlay retarget: wid=Some(101) dim_all=false app_changed=true animate=true [] anchors=0"));
}

TEST_F(Driver, IntensityIsCappedAndAppliedToShownMembersAtOnce) {
  shown_around_101();
  driver.set_intensity(150);
  loop.run_pending();
  // 150 is stored as 100, which gives opacity 1.
  EXPECT_EQ(intensity(), 100);
  // The new opacity is set directly, not faded, and only on the shown member; the spare keeps its
  // 0.
  EXPECT_EQ(calls_of("overlay-1-b"), Strings{"set_alpha 1"});
  EXPECT_TRUE(calls_of("overlay-1-a").empty());
  EXPECT_EQ(count_calls("order_window"), 0u);

  driver.set_intensity(60);
  loop.run_pending();
  EXPECT_EQ(alpha("overlay-2-b"), 0.6);
}

TEST_F(Driver, IntensityWhileHiddenChangesNoAlphaUntilTheNextCrossFade) {
  shown_around_101();
  driver.hide_all(true);
  loop.run_pending();
  desk.clear_overlay_calls();
  driver.set_intensity(20);
  loop.run_pending();
  // The value is stored but reaches no window, since setting it on a hidden pair would make that
  // pair appear.
  EXPECT_EQ(alpha_calls(), 0u);
  retarget(target(101));
  EXPECT_EQ(calls_of("overlay-1-a").back(), "set_alpha_animated 0.2 0.18");
}

TEST_F(Driver, DisplayOverridesAreKeptButTheWindowOpacityStaysWithinZeroAndOne) {
  // An override of 0 is a real value and not the same as none: the display gets opacity 0, not the
  // overall 0.4. The 150 is limited only when it is turned into an opacity.
  reconcile({display("1", kDisplay1, {255, 0, 0}, 0), display("2", kDisplay2, {0, 0, 255}, 150)});
  retarget(target(101));
  EXPECT_EQ(alpha("overlay-1-b"), 0.0);
  EXPECT_EQ(alpha("overlay-2-b"), 1.0);
  EXPECT_EQ(pairs()["2"].intensity_override, 150);
  desk.clear_overlay_calls();
  // The overall intensity does not replace an override: both windows are set again, but to the
  // same opacities as before.
  driver.set_intensity(70);
  loop.run_pending();
  EXPECT_EQ(calls_of("overlay-1-b"), Strings{"set_alpha 0"});
  EXPECT_EQ(calls_of("overlay-2-b"), Strings{"set_alpha 1"});
}

TEST_F(Driver, ReconcileRemovesThePairsOfDisplaysThatAreGone) {
  shown_around_101();
  reconcile({kRed1});
  EXPECT_EQ(calls_of("overlay-2-a"), Strings{"destroy"});
  EXPECT_EQ(calls_of("overlay-2-b"), Strings{"destroy"});
  EXPECT_EQ(pairs().size(), 1u);

  // An empty list is valid and removes every pair.
  reconcile({});
  for (const auto& o : desk.overlays()) EXPECT_TRUE(o.destroyed) << o.label;
  EXPECT_TRUE(pairs().empty());
  EXPECT_EQ(desk.z_order(), (std::vector<std::int64_t>{101, 102, 201, 202}));
  logs.clear();
  retarget(target(101));
  EXPECT_EQ(retarget_lines(),
            Strings{"overlay retarget: wid=Some(101) dim_all=false app_changed=true animate=true [] anchors=0"});
}

// A pair exists only if both of its windows could be built. Each case makes the build of display 2
// fail at another point and checks that what was already built is destroyed again.
TEST(DriverBuildFailures, ADisplayWhoseWindowsCannotAllBeBuiltGetsNoPairAndKeepsNoWindow) {
  struct Case {
    const char* name;
    std::function<void(SimDesktop&)> fault;
    Strings destroyed;  // windows of display 2 that were built and destroyed again
    std::size_t created_lines;
  };
  const std::vector<Case> cases = {
      {"second window fails", [](SimDesktop& d) { d.fail_builds_matching("overlay-2-b"); }, {"overlay-2-a"}, 1},
      {"first window fails", [](SimDesktop& d) { d.fail_builds_matching("overlay-2-a"); }, {}, 0},
      {"no native window",
       [](SimDesktop& d) {
         // The builds of display 1 are made to fail so that the single missing native window falls
         // on overlay-2-a. That window was built, so it must be destroyed, but it gets no
         // "created" line.
         d.fail_builds_matching("overlay-1");
         d.missing_native_next(1);
       },
       {"overlay-2-a"},
       0},
  };
  log::set_stdout_enabled(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    c.fault(r.desk);
    r.reconcile({kRed1, kBlue2});
    for (const auto& label : c.destroyed) {
      auto o = r.desk.overlay(label);
      ASSERT_TRUE(o) << label;
      EXPECT_TRUE(o->destroyed) << label;
    }
    for (const auto& o : r.desk.overlays())
      if (o.label.starts_with("overlay-2")) {
        EXPECT_TRUE(o.destroyed) << o.label;
      }
    EXPECT_FALSE(r.pairs().contains("2"));
    EXPECT_EQ(r.logs.count("overlay window created: overlay-2"), c.created_lines);
  }
}

TEST_F(Driver, APairThatFailedIsBuiltByTheNextReconcile) {
  desk.fail_builds_matching("overlay-2-b");
  reconcile({kRed1, kBlue2});
  retarget(target(101));
  // The failure of display 2 does not hold back display 1, which is shown as usual.
  EXPECT_TRUE(retarget_lines().back().ends_with("[1=full(first)] anchors=0"));
  desk.clear_build_failures();
  reconcile({kRed1, kBlue2});
  // The reconcile builds what is missing for its list, so a display without a pair gets one as
  // soon as its builds succeed.
  EXPECT_EQ(pairs().size(), 2u);
}

TEST_F(Driver, RaiseWithoutTrustPostsNothing) {
  desk.set_trusted(false);
  driver.raise_app_windows(100, {101, 102});
  driver.raise_app_windows(100, {101});
  EXPECT_EQ(loop.pending(), 0u);
  loop.run_pending();
  EXPECT_TRUE(raised.empty());
  EXPECT_EQ(logs.messages(log::Level::Warn), Strings(2, "raise_app_windows: skipped (no Accessibility permission)"));
}

TEST_F(Driver, RaiseRunsOnTheMainThreadAndReportsTheCount) {
  raise_answer = 2;
  driver.raise_app_windows(100, {101, 205});
  // Nothing is raised on the calling thread; the callback runs with the loop.
  EXPECT_TRUE(raised.empty());
  loop.run_pending();
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].first, 100);
  EXPECT_EQ(raised[0].second, (std::vector<std::uint32_t>{101, 205}));
  EXPECT_EQ(logs.messages(log::Level::Info), Strings{"raise_app_windows: pid=100 ids=[101, 205] raised=2"});
}

TEST_F(Driver, ByDefaultWindowsAreRaisedThroughAccessibility) {
  // A second driver on the same desktop, made without a callback, so the recording callback of the
  // Rig is not involved.
  DesktopOverlayDriver plain(desk);
  plain.raise_app_windows(kSafari, {102, 101, 201});
  loop.run_pending();
  // Window 201 was asked for but not raised, so the log reports 2 for three ids. The order of the
  // request is kept.
  EXPECT_EQ(desk.raised_windows(), (std::vector<std::uint32_t>{102, 101}));
  EXPECT_TRUE(logs.contains("raise_app_windows: pid=100 ids=[102, 101, 201] raised=2"));
}

TEST_F(Driver, ReassertPutsShownPairsBackBelowTheirAnchors) {
  reconcile({kRed1, kBlue2});
  // Display 2 has no anchor here, so the reassert has two kinds of places to restore: directly
  // below a window, and in front of everything.
  retarget(target(101, {{"1", 101}}));
  desk.place_below(202, 101);  // another application's window slips in
  desk.bring_to_front(201);    // and one comes over the dimmed display
  logs.clear();
  driver.reassert();
  loop.run_pending();
  EXPECT_TRUE(directly_below("overlay-1-b", 101));
  EXPECT_EQ(z_index(number_of("overlay-2-b")), 0u);
  EXPECT_TRUE(logs.messages().empty());

  // The rectangle covers exactly display 2 and hides its pair. A reassert must leave a hidden pair
  // alone, as ordering it would put its windows back on screen.
  retarget(target(101, {{"1", 101}}, {Rect{1512, 0, 1920, 1080}}));  // display 2 hidden
  desk.clear_overlay_calls();
  driver.reassert();
  loop.run_pending();
  EXPECT_TRUE(calls_of("overlay-2-a").empty());
  EXPECT_TRUE(calls_of("overlay-2-b").empty());
  EXPECT_EQ(calls_of("overlay-1-b"), Strings{"order_window below 101"});
}

TEST_F(Driver, AShownMemberThatDroppedOutIsRebuiltWithTheNextNumber) {
  shown_around_101();
  // The label of a rebuilt window ends in a running number, so the next one is asked for and the
  // expected labels are derived from it.
  const auto n = next_rebuild_number();
  const auto old_number = number_of("overlay-2-b");
  // The window is lost while it is the shown member, so its replacement has to take over its look
  // as well as its place.
  ASSERT_TRUE(desk.detach_overlay("overlay-2-b"));
  retarget(target(102));
  const auto label = fmt::format("overlay-2-b-r{}", n);
  // The rebuild does not count as a change of look: the pair is still reported as silent and does
  // not fade.
  EXPECT_TRUE(retarget_lines().back().ends_with("[1=silent 2=silent] anchors=0"));
  EXPECT_TRUE(logs.contains("overlay window rebuilt after device detachment: " + label));
  for (const auto& o : desk.overlays()) {
    // Searched by window number, since the replacement has another label and the old window must
    // be the one destroyed.
    if (o.number == old_number) {
      EXPECT_TRUE(o.destroyed);
    }
  }
  auto fresh = desk.overlay(label);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->alpha, 0.4);
  EXPECT_EQ(fresh->background, WindowColor::srgb(0, 0, 1, 1));
  EXPECT_TRUE(directly_below(label, 102));
  Strings expected = built("1512 0 1920 1080");
  // After the normal set-up, which leaves opacity 0, the replacement gets the opacity and colour
  // of the lost window at once and is then ordered below the new anchor.
  expected.insert(expected.end(), {"set_alpha 0.4", "set_background_color srgb(0, 0, 1, 1)", "order_window below 102"});
  EXPECT_EQ(calls_of(label), expected);

  // The next rebuild, of any display, takes the next number.
  ASSERT_TRUE(desk.detach_overlay("overlay-1-b"));
  // A reassert rebuilds lost windows too, and it uses the anchor remembered from the last
  // retarget, 102.
  driver.reassert();
  loop.run_pending();
  EXPECT_TRUE(desk.overlay(fmt::format("overlay-1-b-r{}", n + 1)));
  EXPECT_TRUE(directly_below(fmt::format("overlay-1-b-r{}", n + 1), 102));
}

TEST_F(Driver, TheIncomingMemberIsRebuiltAtAlphaZeroBeforeItFadesIn) {
  reconcile({kRed1});
  const auto n = next_rebuild_number();
  // This time the lost window is the spare of a hidden pair, noticed only when the retarget needs
  // it.
  ASSERT_TRUE(desk.detach_overlay("overlay-1-b"));
  retarget(target(101));
  const auto label = fmt::format("overlay-1-b-r{}", n);
  EXPECT_TRUE(desk.overlay("overlay-1-b")->destroyed);
  Strings expected = built("0 0 1512 982");
  // The first "set_alpha 0" restores the opacity the lost window had, on top of the 0 from the
  // set-up. The usual steps follow: colour, order, fade to 0.4.
  expected.insert(expected.end(), {"set_alpha 0", "set_background_color srgb(1, 0, 0, 1)", "order_window below 101",
                                   "set_alpha_animated 0.4 0.18"});
  EXPECT_EQ(calls_of(label), expected);
  EXPECT_TRUE(directly_below(label, 101));
  EXPECT_TRUE(retarget_lines().back().ends_with("[1=full(first)] anchors=0"));
}

TEST_F(Driver, AFailedRebuildKeepsTheStaleWindowAndUsesUpItsNumber) {
  shown_around_101();
  const auto n = next_rebuild_number();
  ASSERT_TRUE(desk.detach_overlay("overlay-2-b"));
  // Matches only the labels of rebuilt windows, so the original windows are not affected.
  desk.fail_builds_matching("-r");
  retarget(target(102));
  EXPECT_EQ(logs.messages(log::Level::Error),
            Strings{fmt::format("overlay rebuild failed (device detached, keeping stale window): overlay-2-b-r{}", n)});
  // The old window is destroyed only once a replacement exists; until then the pair keeps the
  // window it has.
  EXPECT_FALSE(desk.overlay("overlay-2-b")->destroyed);

  desk.clear_build_failures();
  driver.reassert();
  loop.run_pending();
  EXPECT_TRUE(desk.overlay("overlay-2-b")->destroyed);
  // The failed attempt used number n, so the successful one carries n + 1.
  EXPECT_TRUE(directly_below(fmt::format("overlay-2-b-r{}", n + 1), 102));
}

TEST_F(Driver, AFailedTaskStopsTheOverlays) {
  // The exception is caught inside the task, so the loop goes on, but the driver's state is marked
  // as failed.
  driver.inspect([](const OverlayInner&) { throw std::runtime_error("boom"); });
  loop.run_pending();
  reconcile({kRed1});
  // The reconcile was posted and ran, but returned before doing anything. It also logs nothing, so
  // the first error stays the only one.
  EXPECT_TRUE(desk.overlays().empty());
  EXPECT_EQ(logs.messages(log::Level::Error), Strings{"overlay task failed, overlays stopped: boom"});
}

}  // namespace
}  // namespace tessmar::platform::overlay::test
