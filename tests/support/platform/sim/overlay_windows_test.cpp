/*
 * Runs the simulated overlays against a small desktop with one display, two apps and three foreign
 * windows. The tests build overlays through SimDesktop, call them as a program would, and compare
 * the resulting front-to-back order, overlay state and call log. Faults such as failed builds,
 * detachment and slipping windows are switched on through the desktop before the call they should
 * affect. The expected lists can be followed by hand from the starting order 11, 21, 12.
 */
#include "support/platform/sim/overlay_windows.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "support/platform/sim/manual_loop.hpp"
#include "support/platform/sim/sim_desktop.hpp"

namespace tessmar::platform::sim {
namespace {

constexpr std::int32_t kEditorPid = 100;
constexpr std::int32_t kChatPid = 200;

// Gives each test a fresh desktop. Windows added later lie further back, so the order at the start
// is 11, 21, 12; windows 11 and 12 belong to the editor and 21 to the chat app.
class OverlayScene : public ::testing::Test {
 protected:
  void SetUp() override {
    sim.set_displays({SimDisplay{Rect{0, 0, 1000, 800}, 1, 2.0, "Built-in"}});
    ASSERT_TRUE(sim.add_app(SimApp{kEditorPid, "Editor"}));
    ASSERT_TRUE(sim.add_app(SimApp{kChatPid, "Chat"}));
    ASSERT_TRUE(sim.add_window(SimWindow{.wid = 11, .pid = kEditorPid, .bounds = Rect{100, 100, 400, 300}}));
    ASSERT_TRUE(sim.add_window(SimWindow{.wid = 21, .pid = kChatPid, .bounds = Rect{300, 200, 400, 300}}));
    ASSERT_TRUE(sim.add_window(SimWindow{.wid = 12, .pid = kEditorPid, .bounds = Rect{50, 50, 300, 300}}));
  }

  // Builds an overlay window with the set-up the program gives it: clear,
  // hidden, alpha 0.
  std::unique_ptr<OverlayWindow> overlay(const std::string& label) {
    auto w = sim.overlay_windows().build(label, Rect{0, 0, 1000, 800});
    // An ASSERT macro returns without a value and would not compile in a function that returns a
    // pointer, hence the check and the early return.
    EXPECT_TRUE(w);
    if (!w) return w;
    auto* n = w->native();
    n->set_opaque(false);
    n->set_background_color(WindowColor::clear_color());
    n->set_alpha(0);
    return w;
  }

  // Must stay ahead of sim, which is constructed from it: members are initialised in the order
  // they are declared.
  ManualLoop loop;
  SimDesktop sim{loop};
};

TEST_F(OverlayScene, ABuiltOverlayIsHiddenUntilOrderedIn) {
  auto a = overlay("overlay-1-a");
  const auto n = a->native()->window_number();
  // The overlay already has a number and a state, but building alone does not enter it in the
  // window list.
  EXPECT_EQ(sim.z_order(), (std::vector<std::int64_t>{11, 21, 12}));
  auto state = sim.overlay("overlay-1-a");
  ASSERT_TRUE(state);
  EXPECT_FALSE(state->on_screen);
  EXPECT_EQ(state->number, n);
  EXPECT_EQ(state->frame, (Rect{0, 0, 1000, 800}));
  EXPECT_FALSE(state->has_shadow);
}

TEST_F(OverlayScene, OrderingPlacesTheOverlay) {
  struct Case {
    const char* name;
    std::function<void(NativeWindow&)> order;
    std::vector<std::int64_t> expected;  // 0 stands for the overlay
  };
  const std::vector<Case> cases = {
      {"below 21", [](NativeWindow& w) { w.order_window(WindowOrderingMode::Below, 21); }, {11, 21, 0, 12}},
      {"below the backmost", [](NativeWindow& w) { w.order_window(WindowOrderingMode::Below, 12); }, {11, 21, 12, 0}},
      {"above 21", [](NativeWindow& w) { w.order_window(WindowOrderingMode::Above, 21); }, {11, 0, 21, 12}},
      {"front regardless", [](NativeWindow& w) { w.order_front_regardless(); }, {0, 11, 21, 12}},
      {"below nothing goes to the back",
       [](NativeWindow& w) { w.order_window(WindowOrderingMode::Below, 0); },
       {11, 21, 12, 0}},
      {"below an unknown window goes to the back",
       [](NativeWindow& w) { w.order_window(WindowOrderingMode::Below, 777); },
       {11, 21, 12, 0}},
      {"out",
       [](NativeWindow& w) {
         // Ordered in first, so that order_out() has something to take away.
         w.order_front_regardless();
         w.order_out();
       },
       {11, 21, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ManualLoop l;
    // A desktop of its own for each case, so that no ordering or fault carries over into the next
    // one.
    SimDesktop s{l};
    ASSERT_TRUE(s.add_window(SimWindow{.wid = 11, .pid = kEditorPid}));
    ASSERT_TRUE(s.add_window(SimWindow{.wid = 21, .pid = kChatPid}));
    ASSERT_TRUE(s.add_window(SimWindow{.wid = 12, .pid = kEditorPid}));
    auto w = s.overlay_windows().build("overlay-1-a", Rect{0, 0, 10, 10});
    c.order(*w->native());
    auto expected = c.expected;
    // The overlay's number is known only after the build, so the 0 in the table is replaced here.
    for (auto& e : expected)
      if (e == 0) e = w->native()->window_number();
    EXPECT_EQ(s.z_order(), expected);
  }
}

TEST_F(OverlayScene, AnAnchorOffScreenCountsAsUnknown) {
  sim.edit_window(21, [](SimWindow& w) { w.on_screen = false; });
  auto a = overlay("overlay-1-a");
  a->native()->order_window(WindowOrderingMode::Below, 21);
  // Window 21 is missing from the list because it is off screen, and with no usable anchor the
  // overlay goes to the back, behind 12.
  EXPECT_EQ(sim.z_order(), (std::vector<std::int64_t>{11, 12, a->native()->window_number()}));
}

TEST_F(OverlayScene, OverlaysAreRowsOfTheOwnProcessOnLayerZero) {
  auto a = overlay("overlay-1-a");
  a->native()->order_window(WindowOrderingMode::Below, 11);
  const auto rows = sim.window_server().window_list();
  // Three foreign windows plus the overlay, which sits at index 1, directly behind 11.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1].number, a->native()->window_number());
  EXPECT_EQ(rows[1].owner_pid, sim.window_server().own_pid());
  EXPECT_EQ(rows[1].owner_name, "tessmar");
  EXPECT_EQ(rows[1].layer, 0);
  EXPECT_EQ(rows[1].bounds, (Rect{0, 0, 1000, 800}));
}

TEST_F(OverlayScene, RaisingAWindowBringsItInFrontOfTheOverlay) {
  auto a = overlay("overlay-1-a");
  a->native()->order_window(WindowOrderingMode::Below, 11);
  auto app = sim.accessibility().create_application(kEditorPid);
  ASSERT_TRUE(app);
  auto windows = sim.accessibility().copy_attribute(*app, kAxWindowsAttribute);
  ASSERT_TRUE(windows);
  const auto& list = std::get<std::vector<AxElement>>(*windows);
  ASSERT_EQ(list.size(), 2u);
  // The editor's windows come as 11 and then 12, so index 1 is the one lying behind the overlay.
  EXPECT_EQ(sim.accessibility().window_number(list[1]), 12u);
  EXPECT_TRUE(sim.accessibility().perform_action(list[1], kAxRaiseAction));
  // The order before was 11, overlay, 21, 12. Raising moves 12 to the front and leaves the others
  // as they were, so the overlay stays directly behind 11.
  EXPECT_EQ(sim.z_order(), (std::vector<std::int64_t>{12, 11, a->native()->window_number(), 21}));
  EXPECT_EQ(sim.raised_windows(), (std::vector<std::uint32_t>{12}));
}

TEST_F(OverlayScene, RecordsEveryCallInOrder) {
  sim.clear_overlay_calls();
  // Built directly, since the overlay() helper would add its own set-up calls to the log.
  auto b = sim.overlay_windows().build("overlay-1-b", Rect{0, 0, 1000, 800});
  auto* n = b->native();
  n->set_background_color(WindowColor::srgb(1, 0.5, 0));
  n->set_collection_behavior(kOverlayCollectionBehavior);
  n->order_window(WindowOrderingMode::Below, 11);
  n->set_alpha_animated(0.4, 0.18);
  b->set_position(10, 20);
  b->set_size(500, 400);
  EXPECT_EQ(sim.overlay_call_texts(), (std::vector<std::string>{
                                          "overlay-1-b build 0 0 1000 800",
                                          "overlay-1-b set_background_color srgb(1, 0.5, 0, 1)",
                                          "overlay-1-b set_collection_behavior 337",
                                          "overlay-1-b order_window below 11",
                                          "overlay-1-b set_alpha_animated 0.4 0.18",
                                          "overlay-1-b set_position 10 20",
                                          "overlay-1-b set_size 500 400",
                                      }));
  auto state = sim.overlay("overlay-1-b");
  EXPECT_DOUBLE_EQ(state->alpha, 0.4);
  // The target alpha can be read at once; the test does not have to wait for 0.18 seconds to pass.
  EXPECT_DOUBLE_EQ(n->alpha(), 0.4);
  EXPECT_EQ(state->last_animation_seconds, 0.18);
  EXPECT_EQ(state->background, WindowColor::srgb(1, 0.5, 0));
  EXPECT_EQ(state->frame, (Rect{10, 20, 500, 400}));
  // The loop was constructed on the test thread, which is therefore the main thread for these
  // calls.
  EXPECT_EQ(sim.off_main_thread_calls(), 0u);
}

TEST_F(OverlayScene, CallsOffTheMainThreadAreCounted) {
  auto a = overlay("overlay-1-a");
  // The one call made from another thread; the set-up in overlay() ran on the main thread and adds
  // nothing to the count.
  std::thread([&] { a->native()->set_alpha(0.3); }).join();
  EXPECT_EQ(sim.off_main_thread_calls(), 1u);
}

TEST_F(OverlayScene, EveryCallAfterDestroyIsHarmless) {
  auto a = overlay("overlay-1-a");
  // Ordered in first, so that the list checked below also proves that destroy() takes the overlay
  // off it.
  a->native()->order_front_regardless();
  EXPECT_TRUE(a->destroy());
  auto* n = a->native();
  n->set_alpha(0.5);
  n->order_front_regardless();
  n->order_window(WindowOrderingMode::Below, 11);
  EXPECT_FALSE(a->set_position(1, 1));
  EXPECT_FALSE(a->set_size(1, 1));
  // A second destroy() reports false like any other call on a destroyed overlay.
  EXPECT_FALSE(a->destroy());
  // The reads fall back to 0, although the alpha was set to 0.5 after the destruction.
  EXPECT_EQ(n->window_number(), 0);
  EXPECT_EQ(n->alpha(), 0.0);
  EXPECT_EQ(sim.z_order(), (std::vector<std::int64_t>{11, 21, 12}));
  auto state = sim.overlay("overlay-1-a");
  EXPECT_TRUE(state->destroyed);
  EXPECT_FALSE(state->on_screen);
  const auto calls = sim.overlay_calls();
  // The last entry is the second destroy(), as the two reads after it are not logged.
  EXPECT_TRUE(calls.back().after_destroy);
}

TEST_F(OverlayScene, BuildFailures) {
  sim.fail_next_builds(2);
  EXPECT_FALSE(sim.overlay_windows().build("overlay-1-a", Rect{}));
  EXPECT_FALSE(sim.overlay_windows().build("overlay-1-b", Rect{}));
  // The two requested failures are used up, so the same label that failed first can now be built.
  EXPECT_TRUE(sim.overlay_windows().build("overlay-1-a", Rect{}));

  sim.fail_builds_matching("-r");
  // The text may be anywhere in the label: "-r" is found in "overlay-2-b-r0" but not in
  // "overlay-2-b".
  EXPECT_FALSE(sim.overlay_windows().build("overlay-2-b-r0", Rect{}));
  EXPECT_TRUE(sim.overlay_windows().build("overlay-2-b", Rect{}));

  sim.missing_native_next(1);
  auto no_native = sim.overlay_windows().build("overlay-3-a", Rect{});
  // The build itself succeeds; the window merely has no native part to offer.
  ASSERT_TRUE(no_native);
  EXPECT_EQ(no_native->native(), nullptr);
  sim.clear_build_failures();
  // This label contains "-r" and would fail if the rule were still in force.
  EXPECT_TRUE(sim.overlay_windows().build("overlay-2-b-r1", Rect{}));
}

TEST_F(OverlayScene, OverlayNumbersNeverCollideWithWindows) {
  auto a = overlay("overlay-1-a");
  auto taken = a->native()->window_number();
  // Refused, because the overlay already holds this number.
  EXPECT_FALSE(sim.add_window(SimWindow{.wid = static_cast<std::uint32_t>(taken), .pid = kChatPid}));
  // Takes the number the next overlay would otherwise get, so the build below has to skip it and
  // can get taken + 2 at the earliest.
  ASSERT_TRUE(sim.add_window(SimWindow{.wid = static_cast<std::uint32_t>(taken + 1), .pid = kChatPid}));
  auto b = overlay("overlay-1-b");
  EXPECT_NE(b->native()->window_number(), taken + 1);
  EXPECT_NE(b->native()->window_number(), taken);
}

TEST_F(OverlayScene, ADetachedOverlayStaysOffScreenUntilReplaced) {
  auto a = overlay("overlay-1-a");
  a->native()->order_window(WindowOrderingMode::Below, 11);
  // Without a count the detachment does not wear off: the three orderings below are all ignored.
  ASSERT_TRUE(sim.detach_overlay("overlay-1-a"));
  EXPECT_EQ(sim.z_order(), (std::vector<std::int64_t>{11, 21, 12}));
  a->native()->order_window(WindowOrderingMode::Below, 11);
  a->native()->order_front_regardless();
  a->native()->order_window(WindowOrderingMode::Below, 11);
  EXPECT_EQ(sim.z_order(), (std::vector<std::int64_t>{11, 21, 12}));
  EXPECT_TRUE(sim.overlay("overlay-1-a")->detached);

  // A new overlay has its own record and does not inherit the detachment, so its first ordering
  // works.
  auto rebuilt = overlay("overlay-1-a-r0");
  rebuilt->native()->order_window(WindowOrderingMode::Below, 11);
  EXPECT_EQ(sim.z_order(), (std::vector<std::int64_t>{11, rebuilt->native()->window_number(), 21, 12}));
}

TEST_F(OverlayScene, ADetachmentForSomeOrderingsEnds) {
  auto a = overlay("overlay-1-a");
  ASSERT_TRUE(sim.detach_overlay("overlay-1-a", 1));
  a->native()->order_window(WindowOrderingMode::Below, 11);  // ignored
  EXPECT_EQ(sim.z_order().size(), 3u);
  // The count of 1 was used up by the ordering above, so this one brings the overlay in, and the
  // next moves it behind 11.
  a->native()->order_front_regardless();
  a->native()->order_window(WindowOrderingMode::Below, 11);
  EXPECT_EQ(sim.z_order(), (std::vector<std::int64_t>{11, a->native()->window_number(), 21, 12}));
  EXPECT_FALSE(sim.overlay("overlay-1-a")->detached);
  // No overlay has this label, so there is nothing to detach.
  EXPECT_FALSE(sim.detach_overlay("overlay-9-a"));
}

TEST_F(OverlayScene, AForeignWindowSlipsInOnceOrPersistently) {
  auto a = overlay("overlay-1-a");
  const auto n = a->native()->window_number();
  sim.slip_between(12, SlipMode::Once);
  // The overlay first goes behind 11, giving 11, n, 21, 12; then 12 slips in behind 11 and pushes
  // the overlay back one place.
  a->native()->order_window(WindowOrderingMode::Below, 11);
  EXPECT_EQ(sim.z_order(), (std::vector<std::int64_t>{11, 12, n, 21}));
  // The rule is used up, so the same ordering now puts the overlay directly behind 11, and 12
  // drops back.
  a->native()->order_window(WindowOrderingMode::Below, 11);
  EXPECT_EQ(sim.z_order(), (std::vector<std::int64_t>{11, n, 12, 21}));

  sim.slip_between(21, SlipMode::Persistent, "overlay-1-a");
  for (int i = 0; i < 3; ++i) {
    // Each round gives the same result: the overlay goes directly behind 11, then 21 is taken out
    // and put between the two.
    a->native()->order_window(WindowOrderingMode::Below, 11);
    EXPECT_EQ(sim.z_order(), (std::vector<std::int64_t>{11, 21, n, 12}));
  }
  // Another overlay is not affected by a rule for overlay-1-a.
  auto b = overlay("overlay-1-b");
  b->native()->order_window(WindowOrderingMode::Below, 12);
  EXPECT_EQ(sim.z_order().back(), b->native()->window_number());
  sim.clear_slips();
  // With the rule gone, nothing comes between 11 and the overlay, which is therefore at index 1.
  a->native()->order_window(WindowOrderingMode::Below, 11);
  EXPECT_EQ(sim.z_order()[1], n);
}

}  // namespace
}  // namespace tessmar::platform::sim
