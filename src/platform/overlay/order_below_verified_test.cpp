/*
 * Runs the ordering, its check and its repair against a simulated desktop, and compares answers,
 * window positions, recorded window calls and log lines. Each test builds an overlay through the
 * scene, disturbs the stack or the window, and then calls the code under test. Clearing the
 * recorded calls or logs after the build keeps the set-up's own entries out of the exact
 * comparisons. The throttle tests also step a clock by hand to reach both sides of the one-second
 * limit.
 */
#include "platform/overlay/order_below_verified.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "platform/overlay/overlay_member.hpp"
#include "platform/overlay/sandwich_check.hpp"
#include "support/platform/overlay/overlay_scene.hpp"

namespace tessmar::platform::overlay::test {
namespace {

using Kind = SandwichStatus::Kind;
using std::chrono::milliseconds;

// A window that ignores its next orderings relative to another window, as
// the window server may: the overlay then stays where it was.
class StubbornWindow final : public NativeWindow {
 public:
  // Holds a reference only, so the wrapped window must outlive this object. With ignored = 1 the
  // first relative ordering is lost and the second gets through.
  StubbornWindow(NativeWindow& inner, int ignored) : inner_(inner), ignored_(ignored) {}
  void set_opaque(bool v) override { inner_.set_opaque(v); }
  void set_background_color(const WindowColor& c) override { inner_.set_background_color(c); }
  void set_has_shadow(bool v) override { inner_.set_has_shadow(v); }
  void set_ignores_mouse_events(bool v) override { inner_.set_ignores_mouse_events(v); }
  void set_collection_behavior(std::uint64_t v) override { inner_.set_collection_behavior(v); }
  void set_alpha(double a) override { inner_.set_alpha(a); }
  double alpha() const override { return inner_.alpha(); }
  void set_alpha_animated(double a, double s) override { inner_.set_alpha_animated(a, s); }
  void cross_fade(NativeWindow& out, double a, double s) override { inner_.cross_fade(out, a, s); }
  void order_front_regardless() override { inner_.order_front_regardless(); }
  void order_out() override { inner_.order_out(); }
  // Only relative orderings are swallowed; everything else is forwarded, order_front_regardless
  // included. A swallowed call never reaches the inner window, so it changes neither the stack nor
  // that window's recorded calls.
  void order_window(WindowOrderingMode mode, std::int64_t other) override {
    if (ignored_ > 0) {
      --ignored_;
      return;
    }
    inner_.order_window(mode, other);
  }
  // Passing on the real number lets the sandwich check find the wrapped window in the window list.
  std::int64_t window_number() const override { return inner_.window_number(); }

 private:
  NativeWindow& inner_;
  int ignored_;
};

// Fixture of the tests below; the clock it adds lets them move time by exact milliseconds instead
// of sleeping.
class Ordering : public OverlayScene {
 protected:
  ThrottleClock clock;
};

// Each case arranges a stack and states the expected kind and text. Positions count from the
// front, so a smaller index is nearer the viewer: anchor@0 with overlay@2 leaves one window
// between them.
TEST_F(Ordering, SandwichCheckJudgesWhatLiesBetweenAnchorAndOverlay) {
  struct Case {
    const char* name;
    // Set-up after the overlay was built (it starts off screen).
    std::function<void(Scene&, NativeWindow&)> arrange;
    std::uint32_t anchor;
    Kind kind;
    std::string detail;  // {n}: the overlay's number
  };
  const std::vector<Case> cases = {
      {"directly below", [](Scene&, NativeWindow& w) { w.order_window(WindowOrderingMode::Below, 101); }, 101, Kind::Ok,
       ""},
      {"the settings window between",
       [](Scene& t, NativeWindow& w) {
         t.add_settings_window();
         // Moving the settings window under the anchor first, then the overlay under that window,
         // gives the stack 101, settings, overlay.
         t.desk.place_below(kSettingsWindow, 101);
         w.order_window(WindowOrderingMode::Below, kSettingsWindow);
       },
       101, Kind::Ok, ""},
      {"a window of another layer between",
       [](Scene& t, NativeWindow& w) {
         t.add_dock();
         t.desk.place_below(301, 101);
         // The window from add_dock ends up between anchor and overlay, yet the expected kind is
         // Ok: being in between is not enough to break the sandwich.
         w.order_window(WindowOrderingMode::Below, 301);
       },
       101, Kind::Ok, ""},
      {"a foreign window between",
       [](Scene& t, NativeWindow& w) {
         t.desk.place_below(201, 101);
         // The stack is 101, 201, overlay, so the text reports indexes 0 and 2 and names the one
         // window between.
         w.order_window(WindowOrderingMode::Below, 201);
       },
       101, Kind::Broken, "overlay@2 anchor@0 between=[\"Mail\":201]"},
      {"foreign windows among own ones",
       [](Scene& t, NativeWindow& w) {
         t.add_settings_window();
         t.desk.place_below(201, 101);
         t.desk.place_below(kSettingsWindow, 201);
         // The stack is 101, 201, settings, 102, overlay. The overlay is therefore at index 4, but
         // only 201 and 102 are listed, because the settings window is left out of the text.
         w.order_window(WindowOrderingMode::Below, 102);
       },
       101, Kind::Broken, "overlay@4 anchor@0 between=[\"Mail\":201, \"Safari\":102]"},
      {"overlay in front", [](Scene&, NativeWindow& w) { w.order_front_regardless(); }, 101, Kind::Broken,
       "overlay@0 ABOVE anchor@1"},
      {"overlay not on screen", [](Scene&, NativeWindow&) {}, 102, Kind::NotOnscreen,
       "overlay wid={n} NOT onscreen after ordering (anchor@1)"},
      {"anchor not on screen", [](Scene&, NativeWindow& w) { w.order_window(WindowOrderingMode::Below, 101); }, 103,
       Kind::Inconclusive, "anchor wid=103 not onscreen (onscreen=5)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new scene per case keeps the windows moved by one case from shifting the indexes expected
    // by the next.
    Scene t;
    auto m = t.build("overlay-1-a");
    c.arrange(t, *m.native);
    const auto n = m.native->window_number();
    std::string detail = c.detail;
    // The overlay's number is known only after the build, so the placeholder is filled in here;
    // its length of 3 is that of "{n}".
    if (auto at = detail.find("{n}"); at != std::string::npos) detail.replace(at, 3, std::to_string(n));
    EXPECT_EQ(sandwich_check(t.desk.window_server(), n, c.anchor), (SandwichStatus{c.kind, detail}));
  }
}

// The stack is 101, the overlay of the other label, then this one, and the check must look past
// the first overlay.
TEST_F(Ordering, OtherOverlaysBetweenDoNotBreakTheSandwich) {
  auto other = build("overlay-2-b");
  auto mine = build("overlay-1-b");
  other.native->order_window(WindowOrderingMode::Below, 101);
  mine.native->order_window(WindowOrderingMode::Below, other.native->window_number());
  EXPECT_EQ(sandwich_check(desk.window_server(), mine.native->window_number(), 101).kind, Kind::Ok);
}

TEST_F(Ordering, VerifyTurnsTheCheckIntoAnOutcome) {
  auto m = build("overlay-1-a");
  // create_overlay ends with order_out, so a newly built overlay is off screen and verify reports
  // Detached.
  EXPECT_EQ(verify(desk.window_server(), *m.native, 101).kind, VerifyOutcome::Kind::Detached);
  m.native->order_front_regardless();
  EXPECT_EQ(verify(desk.window_server(), *m.native, 101),
            (VerifyOutcome{VerifyOutcome::Kind::Broken, "overlay@0 ABOVE anchor@1"}));
  logs.clear();
  // 103 is not on screen, so nothing can be judged; the outcome is Ok and the reason appears only
  // at Debug level.
  EXPECT_EQ(verify(desk.window_server(), *m.native, 103).kind, VerifyOutcome::Kind::Ok);
  EXPECT_EQ(logs.messages(log::Level::Debug),
            std::vector<std::string>{
                "sandwich check inconclusive (wid=103): anchor wid=103 not onscreen (onscreen=5)"});
}

// The normal path: the first check passes, so there is one ordering, no repair and no log line.
TEST_F(Ordering, InPlaceAfterOneOrderingWritesNothing) {
  auto m = build("overlay-1-a");
  desk.clear_overlay_calls();
  logs.clear();
  EXPECT_EQ(order_below_verified(desk.window_server(), *m.native, 102), OrderOutcome::Ordered);
  EXPECT_TRUE(directly_below("overlay-1-a", 102));
  EXPECT_EQ(calls_of("overlay-1-a"), std::vector<std::string>{"order_window below 102"});
  EXPECT_TRUE(logs.messages().empty());
}

TEST_F(Ordering, AForeignWindowSlippingInIsRepairedByOneMoreOrdering) {
  auto m = build("overlay-1-a");
  // 201 gets between after the first ordering but not after the second, so the single repair is
  // enough. The first check sees 101, 201, overlay, which gives overlay@2.
  desk.slip_between(201, sim::SlipMode::Once);
  desk.clear_overlay_calls();
  logs.clear();
  EXPECT_EQ(order_below_verified(desk.window_server(), *m.native, 101), OrderOutcome::Ordered);
  EXPECT_TRUE(directly_below("overlay-1-a", 101));
  EXPECT_EQ(calls_of("overlay-1-a"), (std::vector<std::string>{"order_window below 101", "order_window below 101"}));
  EXPECT_EQ(logs.messages(log::Level::Info),
            std::vector<std::string>{"sandwich broken after order-below (wid=101): overlay@2 anchor@0 "
                                     "between=[\"Mail\":201]; re-ordering"});
  EXPECT_TRUE(logs.messages(log::Level::Warn).empty());
}

// The overlay is on screen but above the anchor. That counts as Broken, not NotOnscreen, so the
// repair is a plain re-ordering without the alpha steps.
TEST_F(Ordering, AnOverlayLeftInFrontIsReorderedOnce) {
  auto m = build("overlay-1-a");
  m.native->order_front_regardless();
  // Swallows the first ordering, which leaves the overlay at index 0; the repair is the second
  // ordering and takes effect.
  StubbornWindow stubborn(*m.native, 1);
  logs.clear();
  EXPECT_EQ(order_below_verified(desk.window_server(), stubborn, 101), OrderOutcome::Ordered);
  EXPECT_TRUE(directly_below("overlay-1-a", 101));
  EXPECT_EQ(logs.messages(log::Level::Info),
            std::vector<std::string>{
                "sandwich broken after order-below (wid=101): overlay@0 ABOVE anchor@1; re-ordering"});
}

TEST_F(Ordering, APersistentSlipIsStillBrokenAfterTheRepair) {
  auto m = build("overlay-1-a");
  desk.slip_between(201, sim::SlipMode::Persistent);
  EXPECT_EQ(order_below_verified(desk.window_server(), *m.native, 101), OrderOutcome::StillBroken);
  // The calls were not cleared after the build, hence the nine. A repair that looped instead of
  // running once would raise the 2.
  EXPECT_EQ(calls_of("overlay-1-a").size(), 9u + 2u);  // the build's set-up and two orderings
  EXPECT_EQ(logs.messages(log::Level::Warn),
            std::vector<std::string>{"sandwich STILL broken after recovery (wid=101): overlay@2 anchor@0 "
                                     "between=[\"Mail\":201]"});
}

// Two overlays with different anchors share one throttle, so a warning for the first also holds
// back those for the second.
TEST_F(Ordering, StillBrokenWarningsAreWrittenOnceASecondForAllOverlays) {
  auto one = build("overlay-1-a");
  auto two = build("overlay-2-a");
  desk.slip_between(201, sim::SlipMode::Persistent, "overlay-1-a");
  // The second overlay is ordered below 201, so a different window, 102, has to slip in for it.
  desk.slip_between(102, sim::SlipMode::Persistent, "overlay-2-a");
  const auto warnings = [&] { return logs.messages(log::Level::Warn).size(); };

  EXPECT_EQ(order_below_verified(desk.window_server(), *one.native, 101), OrderOutcome::StillBroken);
  clock.advance(milliseconds(500));
  EXPECT_EQ(order_below_verified(desk.window_server(), *two.native, 201), OrderOutcome::StillBroken);
  EXPECT_EQ(warnings(), 1u);
  // 999 ms after the first warning, still too early. The suppressed call at 500 ms did not restart
  // the second, otherwise the call at 1000 ms would be held back too.
  clock.advance(milliseconds(499));
  EXPECT_EQ(order_below_verified(desk.window_server(), *two.native, 201), OrderOutcome::StillBroken);
  EXPECT_EQ(warnings(), 1u);
  clock.advance(milliseconds(1));
  EXPECT_EQ(order_below_verified(desk.window_server(), *two.native, 201), OrderOutcome::StillBroken);
  EXPECT_EQ(warnings(), 2u);
  // The other warning names wid=101, so this one must come from the call at exactly 1000 ms.
  EXPECT_EQ(logs.count("sandwich STILL broken after recovery (wid=201)"), 1u);
}

// The ordering is still issued once, but an anchor that is off screen leads to neither a second
// ordering nor a warning.
TEST_F(Ordering, AMissingAnchorIsNotRepairedAndLoggedOnceASecond) {
  auto m = build("overlay-1-a");
  desk.clear_overlay_calls();
  logs.clear();
  const std::string line = "sandwich check inconclusive (wid=103): anchor wid=103 not onscreen (onscreen=5)";
  EXPECT_EQ(order_below_verified(desk.window_server(), *m.native, 103), OrderOutcome::Ordered);
  EXPECT_EQ(calls_of("overlay-1-a"), std::vector<std::string>{"order_window below 103"});
  EXPECT_EQ(logs.messages(log::Level::Info), std::vector<std::string>{line});
  clock.advance(milliseconds(999));
  EXPECT_EQ(order_below_verified(desk.window_server(), *m.native, 103), OrderOutcome::Ordered);
  EXPECT_EQ(logs.count(line), 1u);
  // Exactly 1000 ms have passed since the first line; the limit is inclusive, so the line is
  // written again.
  clock.advance(milliseconds(1));
  EXPECT_EQ(order_below_verified(desk.window_server(), *m.native, 103), OrderOutcome::Ordered);
  EXPECT_EQ(logs.count(line), 2u);
  EXPECT_TRUE(logs.messages(log::Level::Warn).empty());
}

TEST_F(Ordering, ReMaterialisingKeepsTheAlpha) {
  auto m = build("overlay-1-a");
  m.native->order_window(WindowOrderingMode::Below, 101);
  m.native->set_alpha(0.4);
  // With a count of 1 the window is missing at the first check and back on screen once it has been
  // re-materialised.
  ASSERT_TRUE(desk.detach_overlay("overlay-1-a", 1));
  desk.clear_overlay_calls();
  logs.clear();
  const auto n = m.native->window_number();

  EXPECT_EQ(order_below_verified(desk.window_server(), *m.native, 101), OrderOutcome::Ordered);
  EXPECT_TRUE(directly_below("overlay-1-a", 101));
  // Exact comparison of doubles works here because the alpha that was read is written back without
  // arithmetic.
  EXPECT_EQ(desk.overlay("overlay-1-a")->alpha, 0.4);
  EXPECT_EQ(calls_of("overlay-1-a"),
            (std::vector<std::string>{"order_window below 101", "set_alpha 0", "order_front_regardless",
                                      "order_window below 101", "set_alpha 0.4"}));
  EXPECT_EQ(logs.messages(log::Level::Info),
            std::vector<std::string>{fmt::format("sandwich broken after order-below (wid=101): overlay wid={} NOT "
                                                 "onscreen after ordering (anchor@0); re-materializing window device",
                                                 n)});
}

TEST_F(Ordering, AnOverlayStillMissingAfterReMaterialisingNeedsARebuild) {
  auto m = build("overlay-1-a");
  // Without a count the window stays missing through the re-materialising too, so the second check
  // also fails and the answer is RebuildNeeded.
  ASSERT_TRUE(desk.detach_overlay("overlay-1-a"));
  const auto n = m.native->window_number();
  EXPECT_EQ(order_below_verified(desk.window_server(), *m.native, 101), OrderOutcome::RebuildNeeded);
  EXPECT_EQ(logs.messages(log::Level::Warn),
            std::vector<std::string>{fmt::format("overlay device detached (wid=101): overlay wid={} NOT onscreen after "
                                                 "ordering (anchor@0); rebuilding overlay window",
                                                 n)});
  // Never throttled: every ordering of a detached window says so.
  EXPECT_EQ(order_below_verified(desk.window_server(), *m.native, 101), OrderOutcome::RebuildNeeded);
  // The clock was not advanced between the two calls, so a throttled warning would have been
  // counted once.
  EXPECT_EQ(logs.messages(log::Level::Warn).size(), 2u);
}

TEST_F(Ordering, MessagesCarryTheOverlayTarget) {
  auto m = build("overlay-1-a");
  logs.clear();
  // The missing anchor 103 makes this call write a single line, which gives the test one record to
  // inspect.
  order_below_verified(desk.window_server(), *m.native, 103);
  ASSERT_EQ(logs.records().size(), 1u);
  EXPECT_EQ(logs.records()[0].target, "tessmar_lib::platform::linux::overlay");
}

}  // namespace
}  // namespace tessmar::platform::overlay::test
