// End to end on the simulated desktop: the real platform start with two
// displays and four applications, driven as a user would drive it, checked
// at the window stack, the overlays' alphas, the published state and the app
// events the settings page would receive.

#include <gtest/gtest.h>

#include <regex>

#include "platform/commands/user_cmd.hpp"
#include "platform/space_functions.hpp"
#include "support/platform/sim/palette.hpp"
#include "support/platform/start/scenario_scene.hpp"

namespace tessmar::platform::start::scenario {
namespace {

using commands::UserCmd;
using core::engine::PauseReason;
using Strings = std::vector<std::string>;

// Each modifier is one bit of the flags word, so a held combination is the bitwise or of its keys:
// kControl | kShift is 0x60000.
constexpr std::uint64_t kControl = 0x40000;
constexpr std::uint64_t kShift = 0x20000;
constexpr std::uint64_t kCommand = 0x100000;
// Step 3 moves Notes to this space and marks it fullscreen; afterwards Notes goes back to space 1.
constexpr SpaceId kFullscreenSpace = 20;

class Scenario : public ::testing::Test, public Scene {};

// The sum is an int, so a dimmed colour can be held against a fraction of the full one.
int brightness(sim::Rgb c) { return c[0] + c[1] + c[2]; }

// A point of the picture, given in global points, at `scale` pixels a point.
sim::Rgb pixel(const sim::Picture& p, double x, double y, double scale) {
  // The casts drop the fraction: at scale 0.5 the point (1000, 600) reads the pixel (500, 300).
  // Coordinates must not be negative, as they become unsigned.
  return p.rgb(static_cast<std::uint32_t>(x * scale), static_cast<std::uint32_t>(y * scale));
}

// The numbered steps share one desktop and must run in this order, since each starts from the
// focus and window layout the one before it left. Where a step has recorded events it ends with
// app.clear(), because the next one compares the whole event list.
TEST_F(Scenario, DimsAroundTheFocusThroughSwitchesPausesDisplaysRevealAndBreaks) {
  ASSERT_TRUE(start());

  {
    SCOPED_TRACE("start: Safari frontmost on display 1");
    EXPECT_TRUE(dimmed_below("1", kSafariWindow));
    EXPECT_TRUE(dimmed_completely("2"));
    EXPECT_EQ(events(), Strings{}) << "a focus snapshot announces nothing";
    const auto state = handle().state();
    EXPECT_EQ(state.displays.size(), 2u);
    EXPECT_EQ(state.intensity, 40);
    EXPECT_EQ(state.ax_trusted, true);
    EXPECT_FALSE(state.pause_reason);
    EXPECT_TRUE(
        logs.contains("engine start: 2 display(s) [(\"1\", 1512.0, 982.0, true), (\"2\", 1920.0, 1080.0, false)], "
                      "profiles=1"));
  }

  {
    SCOPED_TRACE("1. focus moves between Safari and Mail on display 1 and Notes on display 2");
    // The focus stays on display 1, so only the window that its overlay lies behind changes, while
    // display 2 remains dimmed as a whole.
    ASSERT_TRUE(switch_to(kMailWindow));
    EXPECT_TRUE(dimmed_below("1", kMailWindow));
    EXPECT_TRUE(dimmed_completely("2"));
    // Safari's window, behind Mail's, is dimmed.
    EXPECT_LT(*z_index(shown("1")->number), *z_index(kSafariWindow));

    // The picture a person can look at: Mail bright, the rest dimmed.
    const double scale = 0.5;
    auto picture = desk.render(scale);
    ASSERT_TRUE(picture) << picture.error();
    std::filesystem::create_directories(picture_folder());
    const auto path = (picture_folder() / "focus.png").string();
    ASSERT_TRUE(desk.render_png(path, scale)) << path;
    EXPECT_TRUE(std::filesystem::exists(path));
    const sim::Rgb mail_color = sim::app_color(1), safari_color = sim::app_color(0), notes_color = sim::app_color(2);
    EXPECT_EQ(pixel(*picture, 1000, 600, scale), mail_color) << "the focused window is shown in its full colour";
    // The limit is integer arithmetic and multiplies first: a brightness of 300 gives 2100 / 10 =
    // 210, whereas 7 / 10 on its own would be 0.
    EXPECT_LT(brightness(pixel(*picture, 300, 500, scale)), brightness(safari_color) * 7 / 10) << "Safari is dimmed";
    // The x values 2200 and 2900 lie beyond display 1's width of 1512, so both points fall on
    // display 2.
    EXPECT_LT(brightness(pixel(*picture, 2200, 500, scale)), brightness(notes_color) * 7 / 10) << "Notes is dimmed";
    EXPECT_LT(brightness(pixel(*picture, 2900, 800, scale)), brightness(mail_color) * 7 / 10)
        << "Mail's other window, on display 2, is dimmed";

    // Mail's other window gets the focus: the accessibility thread reports it.
    ASSERT_TRUE(desk.focus_window(kMailWindow2));
    // Both windows belong to Mail, so this is no application switch and is reported as a window
    // change of the same process.
    ASSERT_TRUE(notify_window_change(kMail, kMailWindow2));
    EXPECT_TRUE(dimmed_below("2", kMailWindow2));
    EXPECT_TRUE(dimmed_completely("1"));

    // Now the application changes within display 2, and display 1 must stay dimmed throughout.
    ASSERT_TRUE(switch_to(kNotesWindow));
    EXPECT_TRUE(dimmed_below("2", kNotesWindow));
    EXPECT_TRUE(dimmed_completely("1"));

    ASSERT_TRUE(switch_to(kSafariWindow));
    EXPECT_TRUE(dimmed_below("1", kSafariWindow));
    EXPECT_TRUE(dimmed_completely("2"));
    EXPECT_EQ(events(), Strings{}) << "application switches announce nothing";

    // A user command announces the new state, and the alphas follow it.
    handle().send(UserCmd::set_intensity(60));
    // The command is handled apart from the test's own calls, so sync() has to come before any
    // check of its effect.
    ASSERT_TRUE(sync());
    // An intensity of 60 percent is an overlay alpha of 0.6.
    EXPECT_TRUE(dimmed_below("1", kSafariWindow, 0.6));
    EXPECT_TRUE(dimmed_completely("2", 0.6));
    EXPECT_EQ(events(), Strings{"engine-state-changed"});
    EXPECT_EQ(last_payload("engine-state-changed")["intensity"], 60);
    // Back to the intensity of the start, so that the later steps run with the same dimming as the
    // first.
    handle().send(UserCmd::set_intensity(40));
    ASSERT_TRUE(sync());
    EXPECT_TRUE(dimmed_below("1", kSafariWindow, 0.4));
    EXPECT_EQ(saves(), 0u) << "intensity changes are not stored";
    app.clear();
  }

  {
    SCOPED_TRACE("2. the dock frontmost pauses the dimming");
    ASSERT_TRUE(
        desk.add_window(SimWindow{.wid = kDockWindow, .pid = kDock, .bounds = kDockBounds}, sim::Placement::Front));
    // The dock's window is added before the switch so that the focus has a window to resolve to;
    // the log line below shows its pid 400 and window 401.
    ASSERT_TRUE(switch_to(kDockWindow));
    EXPECT_TRUE(hidden("1"));
    EXPECT_TRUE(hidden("2"));
    EXPECT_EQ(handle().state().pause_reason, PauseReason::ExemptApp);
    EXPECT_TRUE(logs.contains("focus: \"Plank\" pid=400 wid=401 -> pause (exempt app)"));
    // A pause caused by the focus alone shows in the state but sends the page no event.
    EXPECT_EQ(events(), Strings{});

    // No command lifts the pause: focusing an application that is not exempt is enough.
    ASSERT_TRUE(switch_to(kSafariWindow));
    EXPECT_TRUE(dimmed_below("1", kSafariWindow));
    EXPECT_TRUE(dimmed_completely("2"));
    EXPECT_FALSE(handle().state().pause_reason);
    desk.remove_window(kDockWindow);
  }

  {
    SCOPED_TRACE("3. a fullscreen window on display 2");
    // Three facts make Notes fullscreen here: its bounds fill display 2, it sits in space 20, and
    // that space has the fullscreen type. They are all set before the switch, which makes the
    // engine look at the windows.
    ASSERT_TRUE(desk.edit_window(kNotesWindow, [](SimWindow& w) { w.bounds = kDisplay2; }));
    desk.set_window_spaces(kNotesWindow, std::vector<SpaceElement>{kFullscreenSpace});
    desk.set_space_type(kFullscreenSpace, kSpaceTypeFullscreen);
    ASSERT_TRUE(switch_to(kNotesWindow));
    EXPECT_TRUE(hidden("2")) << "nothing dims the fullscreen window's display";
    EXPECT_TRUE(dimmed_completely("1"));

    // Another window gets the focus while Notes stays fullscreen.
    ASSERT_TRUE(switch_to(kSafariWindow));
    // Display 2 stays clear although the focus is on display 1, so a fullscreen window counts for
    // its own display whether or not it is focused.
    EXPECT_TRUE(hidden("2"));
    EXPECT_TRUE(dimmed_below("1", kSafariWindow));

    // Notes leaves fullscreen: display 2 is dimmed again.
    ASSERT_TRUE(desk.edit_window(kNotesWindow, [](SimWindow& w) { w.bounds = kNotesBounds; }));
    desk.set_window_spaces(kNotesWindow, std::vector<SpaceElement>{1});
    // Safari already has the focus; reporting it once more is what lets display 2 be looked at
    // again.
    ASSERT_TRUE(switch_to(kSafariWindow));
    EXPECT_TRUE(dimmed_below("1", kSafariWindow));
    EXPECT_TRUE(dimmed_completely("2"));
    EXPECT_EQ(events(), Strings{});
  }

  {
    SCOPED_TRACE("4. display 2 unplugged, then plugged in again");
    // The pair is kept from before the unplugging because live("2") is empty afterwards, and the
    // labels are needed to look up the destroyed windows.
    const auto old_pair = live("2");
    ASSERT_EQ(old_pair.size(), 2u);
    desk.set_displays({SimDisplay{kDisplay1, 1, 2.0, "Built-in Retina Display"}});
    ASSERT_EQ(desk.fire(WorkspaceEvent::ScreenParametersChanged), 1u);
    ASSERT_TRUE(sync());
    EXPECT_TRUE(live("2").empty()) << "display 2's pair is destroyed";
    for (const auto& o : old_pair) EXPECT_TRUE(desk.overlay(o.label)->destroyed) << o.label;
    EXPECT_TRUE(dimmed_below("1", kSafariWindow));
    EXPECT_EQ(events(), Strings{"engine-state-changed"});
    const auto payload = last_payload("engine-state-changed");
    // This one is an assertion that ends the test, as the next line reads element 0.
    ASSERT_EQ(payload["displays"].size(), 1u);
    EXPECT_EQ(payload["displays"][0]["id"], "1");
    EXPECT_EQ(handle().state().displays.size(), 1u);
    EXPECT_TRUE(logs.contains("screen params changed: 1 display(s) [(\"1\", 1512.0, 982.0)]"));

    // The same screens reported again change nothing.
    ASSERT_EQ(desk.fire(WorkspaceEvent::ScreenParametersChanged), 1u);
    ASSERT_TRUE(sync());
    // Reading events() does not empty it, so the single entry is still the one from the unplugging
    // and the repeated report added none.
    EXPECT_EQ(events(), Strings{"engine-state-changed"});

    desk.set_displays(
        {SimDisplay{kDisplay1, 1, 2.0, "Built-in Retina Display"}, SimDisplay{kDisplay2, 2, 1.0, "External"}});
    ASSERT_EQ(desk.fire(WorkspaceEvent::ScreenParametersChanged), 1u);
    ASSERT_TRUE(sync());
    EXPECT_EQ(live("2").size(), 2u) << "a new pair for the display that came back";
    EXPECT_TRUE(dimmed_completely("2"));
    EXPECT_TRUE(dimmed_below("1", kSafariWindow));
    // The first entry is the unplugging, the second the return of the display. The extra
    // parentheses keep the macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(events(), (Strings{"engine-state-changed", "engine-state-changed"}));
    EXPECT_EQ(handle().state().displays.size(), 2u);
    app.clear();
  }

  {
    SCOPED_TRACE("5. the reveal key (Control+Shift) held and released");
    ASSERT_EQ(desk.inject_flags_changed(kControl), 1u);
    ASSERT_TRUE(sync());
    EXPECT_TRUE(dimmed_below("1", kSafariWindow)) << "Control alone is not the reveal key";
    EXPECT_EQ(events(), Strings{});

    // Both keys together clear every display, and the change is announced once.
    ASSERT_EQ(desk.inject_flags_changed(kControl | kShift), 1u);
    ASSERT_TRUE(sync());
    EXPECT_TRUE(hidden("1"));
    EXPECT_TRUE(hidden("2"));
    EXPECT_EQ(events(), Strings{"engine-state-changed"});

    // Further modifiers while held, and a focus change, change nothing.
    ASSERT_EQ(desk.inject_flags_changed(kControl | kShift | kCommand), 1u);
    // The overlays stay hidden, yet the new focus is remembered: the checks after the release find
    // Mail bright, not Safari.
    ASSERT_TRUE(switch_to(kMailWindow));
    EXPECT_TRUE(hidden("1"));
    EXPECT_TRUE(hidden("2"));
    EXPECT_EQ(events(), Strings{"engine-state-changed"});

    // Zero means no modifier is down, which ends the reveal and brings the second event.
    ASSERT_EQ(desk.inject_flags_changed(0), 1u);
    ASSERT_TRUE(sync());
    EXPECT_TRUE(dimmed_below("1", kMailWindow)) << "the window focused meanwhile is bright";
    EXPECT_TRUE(dimmed_completely("2"));
    EXPECT_EQ(events(), (Strings{"engine-state-changed", "engine-state-changed"}));
    EXPECT_EQ(app.recorded_tracker().events(),
              (Strings{"dim_reveal {\"pressed\":true}", "dim_reveal {\"pressed\":false}"}));

    // Reporting the window that is already focused must leave the picture after the release as it
    // is.
    ASSERT_TRUE(switch_to(kMailWindow));
    EXPECT_TRUE(dimmed_below("1", kMailWindow));
    app.clear();
  }

  {
    SCOPED_TRACE("6. a forced break an hour after start");
    // Moving the clock does nothing by itself; the tick sent next makes the engine compare the
    // times.
    clock.advance(std::chrono::minutes(60));
    handle().send(UserCmd::tick());
    ASSERT_TRUE(sync());
    EXPECT_EQ(events(), (Strings{"rest-break-remind", "force-break-start", "engine-state-changed"}));
    EXPECT_EQ(last_payload("force-break-start"), 5);
    EXPECT_EQ(last_payload("engine-state-changed")["force_break"], true);
    EXPECT_TRUE(handle().state().force_break);
    // During a break no window is left bright, so display 1 is dimmed as a whole although Mail has
    // the focus there.
    EXPECT_TRUE(dimmed_completely("1"));
    EXPECT_TRUE(dimmed_completely("2"));
    EXPECT_EQ(saves(), 0u) << "a tick stores the settings only when its triggers changed them";

    ASSERT_TRUE(switch_to(kNotesWindow));
    EXPECT_TRUE(dimmed_completely("1")) << "focus changes are ignored during a break";
    EXPECT_TRUE(dimmed_completely("2"));
    // Still the three events of the break's start: the ignored focus change announced nothing.
    EXPECT_EQ(events().size(), 3u);

    handle().send(UserCmd::end_force_break());
    ASSERT_TRUE(sync());
    // The list has grown since the break began: its first three entries are those checked above,
    // the last three come from ending the break.
    EXPECT_EQ(events(), (Strings{"rest-break-remind", "force-break-start", "engine-state-changed", "force-break-end",
                                 "config-changed", "engine-state-changed"}))
        << "the break's end is stored, and the page told";
    EXPECT_FALSE(handle().state().force_break);
    EXPECT_TRUE(dimmed_below("2", kNotesWindow)) << "the window focused during the break is bright";
    EXPECT_TRUE(dimmed_completely("1"));
    // This is the one save of the whole run, matching the single config-changed event.
    EXPECT_EQ(saves(), 1u);

    ASSERT_TRUE(switch_to(kNotesWindow));
    EXPECT_TRUE(dimmed_below("2", kNotesWindow));
    EXPECT_TRUE(dimmed_completely("1"));
  }

  // Both checks come last so that they cover every step above.
  EXPECT_EQ(desk.off_main_thread_calls(), 0u) << "all overlay work ran on the main thread";
  EXPECT_FALSE(logs.contains("STILL broken"));
}

// The stored intensity is on screen from the first frame: the overlays show
// the active profile's 70, as the published state says, before anything
// changes the intensity.
TEST_F(Scenario, StartsAtTheStoredIntensity) {
  auto cfg = scenario_config();
  // Only the intensity differs from the configuration of the other tests; 70 must show as an alpha
  // of 0.7 without any command being sent.
  cfg.profiles.front().intensity = 70;
  ASSERT_TRUE(start(cfg));
  EXPECT_EQ(handle().state().intensity, 70);
  EXPECT_TRUE(dimmed_below("1", kSafariWindow, 0.7));
  EXPECT_TRUE(dimmed_completely("2", 0.7));
}

// --- Ordering recovery, end to end ---

class Recovery : public Scenario {
 protected:
  // A fatal failure here keeps the test body from running. The log is cleared last, so that the
  // counts and searches in the tests see only the recovery and nothing from the start.
  void SetUp() override {
    ASSERT_TRUE(start());
    ASSERT_TRUE(dimmed_below("1", kSafariWindow));
    before = *shown("1");
    logs.clear();
  }

  // The same application reported again: the target is unchanged and the
  // overlays' order is re-asserted, which checks and repairs it.
  ::testing::AssertionResult reassert() { return switch_to(kSafariWindow); }

  // Display 1's overlay as it was before the disturbance. An unchanged number or label shows that
  // the window was kept, a changed label that it was replaced.
  sim::OverlayState before;
};

// The mildest fault: Mail's window gets between the overlay and Safari's and so would appear
// bright. Ordering the same overlay again is enough to mend it.
TEST_F(Recovery, AWindowSlippingInBetweenIsOrderedBehindAgain) {
  desk.slip_between(kMailWindow, sim::SlipMode::Once, before.label);
  ASSERT_TRUE(reassert());
  EXPECT_TRUE(dimmed_below("1", kSafariWindow));
  EXPECT_EQ(shown("1")->label, before.label);
  // A smaller index is nearer the front, so the overlay lies over Mail's window.
  EXPECT_LT(*z_index(shown("1")->number), *z_index(kMailWindow)) << "Mail's window is dimmed again";
  // A count of one shows that a single repair was enough.
  EXPECT_EQ(logs.count("; re-ordering"), 1u);
  EXPECT_TRUE(logs.contains("between=[\"Mail\":201]; re-ordering"));
  EXPECT_FALSE(logs.contains("STILL broken"));
}

TEST_F(Recovery, AnOverlayDroppedOffScreenIsMaterialisedAgain) {
  // The second argument limits the detachment, so this overlay can come back; the next test leaves
  // it out and the overlay then ignores every ordering.
  ASSERT_TRUE(desk.detach_overlay(before.label, 1));
  EXPECT_FALSE(z_index(before.number)) << "off the on-screen list";
  ASSERT_TRUE(reassert());
  EXPECT_TRUE(dimmed_below("1", kSafariWindow, 0.4)) << "back in place with its alpha";
  EXPECT_EQ(shown("1")->number, before.number) << "the same window";
  EXPECT_TRUE(logs.contains("NOT onscreen after ordering"));
  EXPECT_TRUE(logs.contains("re-materializing window device"));
  // The heavier repair, a new window, must not be used when the old one can be brought back.
  EXPECT_FALSE(logs.contains("rebuilding overlay window"));
}

// When the overlay cannot be ordered any more, a new window takes its place, labelled with the old
// label, "-r" and a number.
TEST_F(Recovery, ADetachedOverlayIsRebuilt) {
  ASSERT_TRUE(desk.detach_overlay(before.label));  // ignores every ordering from now on
  ASSERT_TRUE(reassert());
  // The overlay is looked up afresh, because the state saved in SetUp describes the window that
  // was destroyed.
  auto now = shown("1");
  ASSERT_TRUE(now);
  EXPECT_TRUE(std::regex_match(now->label, std::regex(before.label + "-r[0-9]+"))) << now->label;
  EXPECT_TRUE(desk.overlay(before.label)->destroyed) << "the old window is destroyed";
  EXPECT_TRUE(dimmed_below("1", kSafariWindow, 0.4));
  EXPECT_FALSE(now->background.clear) << "the new window is tinted";
  // Still a pair: the new window replaces the old one and is not added to it.
  EXPECT_EQ(live("1").size(), 2u);
  EXPECT_TRUE(logs.contains("overlay device detached (wid=101)"));
  EXPECT_TRUE(logs.contains("overlay window rebuilt after device detachment: " + now->label));

  // The rebuilt window takes part in later focus changes.
  ASSERT_TRUE(switch_to(kMailWindow));
  EXPECT_TRUE(dimmed_below("1", kMailWindow));
}

}  // namespace
}  // namespace tessmar::platform::start::scenario
