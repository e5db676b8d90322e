// The commands: on/off, intensity, hold-to-reveal, profiles, displays, and
// what a reconcile or a forced break does to the shown target.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/engine/dim_engine.hpp"
#include "core/ops/config_op.hpp"
#include "core/ops/op_outcome.hpp"
#include "support/engine_fixture.hpp"
#include "support/engine_test_peer.hpp"
#include "support/log_capture.hpp"

namespace tessmar::core::engine {

namespace {

using testing::editor;
using testing::EngineRig;
using testing::one_display;
using testing::Scene;
using Calls = std::vector<std::string>;

// The recorded form of a retarget onto the editor: window 101, one bright rectangle, window 101 as
// the anchor. Tests compare these strings whole, so a change in the recorded format breaks them
// even when the engine behaves the same.
const std::string kShowEditor = "retarget(wid=101 rects=1 anchors=[1:101] animate=true)";
const std::string kShowEditorNoFade = "retarget(wid=101 rects=1 anchors=[1:101] animate=false)";

// Adds a second profile that differs from the first in ways the driver calls reveal: 70 gives
// set_intensity(70), the 400 gives set_animation_duration(0.4), and the false gives animate=false.
// The active profile is left as engine_settings() has it.
config::AppConfig two_profiles() {
  auto cfg = testing::engine_settings();
  config::Profile cosy = cfg.profiles[0];
  cosy.id = "cosy";
  cosy.name = "Cosy";
  cosy.intensity = 70;
  cosy.animation = {false, 400};
  cfg.profiles.push_back(cosy);
  return cfg;
}

// An engine that is dimming around the editor window.
EngineRig shown(config::AppConfig cfg = testing::engine_settings()) {
  EngineRig rig(std::move(cfg), one_display());
  rig->handle_focus_event(editor().event());
  // Reading the calls also empties the record, so the retarget caused by the focus event does not
  // turn up in a test's first comparison.
  rig.calls();
  return rig;
}

// Starts the break as a fired trigger does. Its own driver calls stay recorded, so a test that
// checks a later step has to drain them first.
void start_break(EngineRig& rig, std::uint32_t minutes = 5) {
  rig->fire_trigger_action({config::TriggerAction::ForceBreak{minutes}});
}

// Ties the driver calls to the stored state: 250 must reach both the driver and state() as 100.
// Zero sends no set_intensity(0); it only hides with a fade and leaves the engine disabled.
TEST(SetIntensity, CapsAndRetargets) {
  struct Case {
    std::string name;
    bool with_target;
    std::uint8_t value;
    Calls calls;
    std::uint8_t stored;
  };
  const std::vector<Case> cases = {
      {"60 while shown", true, 60, {"set_intensity(60)", kShowEditorNoFade}, 60},
      {"250 is capped", true, 250, {"set_intensity(100)", kShowEditorNoFade}, 100},
      {"0 switches off", true, 0, {"hide_all(true)"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each case, because the value 0 switches dimming off and would change what a
    // following case starts from.
    EngineRig rig = shown();
    rig->set_intensity(c.value);
    EXPECT_EQ(rig.calls(), c.calls);
    EXPECT_EQ(rig->intensity(), c.stored);
    EXPECT_EQ(rig->enabled(), c.value != 0);
    EXPECT_EQ(rig->state().intensity, c.stored);
  }
}

TEST(SetIntensity, WithoutTargetDimsEverythingWhenShown) {
  auto cfg = testing::engine_settings();
  cfg.general.no_focus_strategy = config::NoFocusStrategy::DimAll;
  EngineRig rig(cfg, one_display());
  // No window had the focus before, so there is no stored target. The DimAll branch of on_no_focus
  // then shows an empty target, which is recorded as "retarget(none ...)".
  rig->handle_focus_event(FocusEvent::no_focus());
  rig.calls();
  rig->set_intensity(60);
  EXPECT_EQ(rig.calls(), (Calls{"set_intensity(60)", "retarget(none animate=false)"}));
}

// Switching off clears the last window id but keeps the target itself. That is why
// set_enabled(true) can show window 101, and set its id again, with no new focus event.
TEST(SetIntensity, ZeroThenOnShowsTheStoredTargetAgain) {
  EngineRig rig = shown();
  rig->set_intensity(0);
  EXPECT_EQ(rig.calls(), Calls{"hide_all(true)"});
  EXPECT_EQ(rig->last_window_id(), std::nullopt);
  rig->set_intensity(0);  // already off: nothing more to hide
  EXPECT_EQ(rig.calls(), Calls{});
  rig->set_enabled(true);
  EXPECT_EQ(rig.calls(), Calls{kShowEditor});  // no intensity: the driver kept its opacity
  EXPECT_FALSE(rig->overlays_hidden());
  EXPECT_EQ(rig->last_window_id(), 101u);
}

TEST(SetEnabled, Cases) {
  {
    SCOPED_TRACE("on while on changes nothing");
    EngineRig rig = shown();
    rig->set_enabled(true);
    EXPECT_EQ(rig.calls(), Calls{});
  }
  {
    // Switching on is not a plain no-op when dimming is on already: a running break ends, and the
    // target from before it comes back.
    SCOPED_TRACE("on while on ends a break");
    EngineRig rig = shown();
    start_break(rig);
    rig.calls();
    rig->set_enabled(true);
    EXPECT_EQ(rig.calls(), Calls{kShowEditor});
    EXPECT_FALSE(rig->force_break_running());
  }
  {
    SCOPED_TRACE("on without a target stays hidden");
    EngineRig rig(testing::engine_settings(), one_display());
    rig->set_enabled(false);
    rig->set_enabled(true);
    // The empty record covers construction, the switch off and the switch on: with no focus event
    // yet there is nothing to hide and no target to show.
    EXPECT_EQ(rig.calls(), Calls{});
    EXPECT_TRUE(rig->enabled());
    EXPECT_TRUE(rig->overlays_hidden());
  }
  {
    SCOPED_TRACE("off during a break ends it, then hides");
    EngineRig rig = shown();
    start_break(rig);
    rig.calls();
    testing::LogCapture log;
    rig->set_enabled(false);
    // The order matters: the end of the break first shows the editor again, and only then does
    // switching off hide it. The reverse order would leave overlays visible while dimming is off.
    EXPECT_EQ(rig.calls(), (Calls{kShowEditor, "hide_all(true)"}));
    EXPECT_TRUE(log.contains("automation: force break ended"));
    EXPECT_EQ(rig->pause_reason(), std::nullopt);
  }
}

TEST(TempReveal, PressAndRelease) {
  {
    SCOPED_TRACE("two presses hide once; release shows again");
    EngineRig rig = shown();
    rig->set_temp_reveal(true);
    rig->set_temp_reveal(true);
    EXPECT_EQ(rig.calls(), Calls{"hide_all(false)"});
    rig->set_temp_reveal(false);
    EXPECT_EQ(rig.calls(), Calls{kShowEditor});
    rig->set_temp_reveal(false);
    EXPECT_EQ(rig.calls(), Calls{});
  }
  {
    SCOPED_TRACE("release while paused stays hidden");
    EngineRig rig = shown();
    // The focused application is exempt, so on_focused sets a pause and hides with a fade. That is
    // the single hide_all(true) expected below; the press finds the overlays hidden and adds none,
    // and the release must not lift the pause.
    rig->handle_focus_event(Scene("Plank", 5, 50, {0, 0, 10, 10}).event());
    rig->set_temp_reveal(true);
    rig->set_temp_reveal(false);
    EXPECT_EQ(rig.calls(), Calls{"hide_all(true)"});
    EXPECT_TRUE(rig->overlays_hidden());
  }
}

TEST(ForcedBreak, EverythingStaysDimmedWhileItRuns) {
  {
    SCOPED_TRACE("reveal release");
    EngineRig rig = shown();
    start_break(rig);
    rig->set_temp_reveal(true);
    // Drops the calls of the break's start and of the key press, so that the comparison sees the
    // release alone.
    rig.calls();
    rig->set_temp_reveal(false);
    EXPECT_EQ(rig.calls(), Calls{"retarget(none animate=true)"});
    EXPECT_FALSE(rig->overlays_hidden());
  }
  {
    // A break dims even with dimming switched off, so the release has to look at the running break
    // and not just at the enabled flag.
    SCOPED_TRACE("reveal release while dimming is off");
    EngineRig rig = shown();
    rig->set_enabled(false);
    start_break(rig);
    rig->set_temp_reveal(true);
    rig.calls();
    rig->set_temp_reveal(false);
    EXPECT_EQ(rig.calls(), Calls{"retarget(none animate=true)"});
  }
  {
    SCOPED_TRACE("profile activation");
    EngineRig rig = shown(two_profiles());
    start_break(rig);
    rig.calls();
    ASSERT_TRUE(rig->set_active_profile("cosy"));
    // The whole profile is applied during the break, but the retarget names no window. It has no
    // fade because the new profile turns animation off.
    EXPECT_EQ(rig.calls(), (Calls{"set_animation_duration(0.4)", "set_intensity(70)", "reconcile_displays([1])",
                                  "retarget(none animate=false)"}));
    EXPECT_TRUE(rig->force_break_running());
  }
  {
    SCOPED_TRACE("settings edit");
    EngineRig rig = shown();
    start_break(rig);
    rig.calls();
    // Calls the shared last step of a settings edit directly. Unlike a display change, it sends
    // its retarget with a fade.
    DimEngineTestPeer::common_tail(*rig);
    EXPECT_EQ(rig.calls(), (Calls{"reconcile_displays([1])", "retarget(none animate=true)"}));
  }
  {
    SCOPED_TRACE("display change");
    EngineRig rig = shown();
    start_break(rig);
    rig.calls();
    rig->on_displays_changed(
        {testing::display("1", 0, 0, 2000, 1200, true), testing::display("2", 2000, 0, 1000, 800)});
    EXPECT_EQ(rig.calls(), (Calls{"reconcile_displays([1,2])", "retarget(none animate=false)"}));
  }
  {
    // The stored target survives the break, because handle_focus_event only re-asserts the overlay
    // order while one runs. Ending it therefore needs no new focus event.
    SCOPED_TRACE("its end shows the target again");
    EngineRig rig = shown();
    start_break(rig);
    rig.calls();
    rig->end_force_break();
    EXPECT_EQ(rig.calls(), Calls{kShowEditor});
    rig->end_force_break();  // none running: nothing
    EXPECT_EQ(rig.calls(), Calls{});
  }
}

// The reconcile is sent in both states, the retarget only while the overlays are shown. A retarget
// in the hidden case would bring them back although dimming is off.
TEST(CommonTail, FadeReconcileAndRetarget) {
  {
    SCOPED_TRACE("shown: the current target again");
    EngineRig rig = shown();
    DimEngineTestPeer::common_tail(*rig);
    EXPECT_EQ(rig.calls(), (Calls{"reconcile_displays([1])", kShowEditor}));
  }
  {
    SCOPED_TRACE("hidden: reconcile only");
    EngineRig rig = shown();
    rig->set_enabled(false);
    rig.calls();
    DimEngineTestPeer::common_tail(*rig);
    EXPECT_EQ(rig.calls(), Calls{"reconcile_displays([1])"});
  }
}

TEST(SetActiveProfile, ByIdAndByName) {
  {
    SCOPED_TRACE("unknown id");
    EngineRig rig = shown(two_profiles());
    // A copy of the state from before the call, to show that a refused id changes nothing.
    auto before = rig->state();
    auto r = rig->set_active_profile("missing");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "unknown profile: missing");
    EXPECT_EQ(rig.calls(), Calls{});
    EXPECT_EQ(rig->state(), before);
  }
  {
    // Activation is not skipped for the profile in use: intensity 40 and the target are sent
    // again, which also undoes an intensity set by command.
    SCOPED_TRACE("the active one again");
    EngineRig rig = shown(two_profiles());
    ASSERT_TRUE(rig->set_active_profile("standard"));
    EXPECT_EQ(rig.calls(), (Calls{"set_intensity(40)", "reconcile_displays([1])", kShowEditor}));
  }
  {
    SCOPED_TRACE("another one, while off and paused");
    EngineRig rig = shown(two_profiles());
    // Losing the focus clears the last window ids but not the stored target. Activation switches
    // dimming on and can therefore show window 101 again.
    rig->handle_focus_event(FocusEvent::no_focus());
    rig->set_enabled(false);
    rig.calls();
    ASSERT_TRUE(rig->set_active_profile("cosy"));
    EXPECT_TRUE(rig->enabled());
    EXPECT_EQ(rig->intensity(), 70);
    EXPECT_EQ(rig->settings().active_profile_id, "cosy");
    EXPECT_EQ(rig.calls(), (Calls{"set_animation_duration(0.4)", "set_intensity(70)", "reconcile_displays([1])",
                                  kShowEditorNoFade}));
  }
  {
    // Unlike set_intensity, which turns 250 into 100, activation does not cap: a profile holding
    // 150 yields an intensity of 150.
    SCOPED_TRACE("intensity is taken as stored");
    auto cfg = two_profiles();
    cfg.profiles[1].intensity = 150;
    EngineRig rig = shown(cfg);
    ASSERT_TRUE(rig->set_active_profile("cosy"));
    EXPECT_EQ(rig->intensity(), 150);
  }
  struct NameCase {
    std::string name;
    std::string given;
    // Empty means that the lookup must fail and leave the active profile as it was.
    std::optional<std::string> activated;
  };
  auto cfg = two_profiles();
  // The copy keeps the name "Cosy" under another id, so a lookup by name has two matches. The
  // indexes 1 and 2 rely on engine_settings() holding exactly one profile.
  cfg.profiles.push_back(cfg.profiles[1]);
  cfg.profiles[2].id = "cosy-2";
  config::Profile umlaut = cfg.profiles[0];
  umlaut.id = "umlaut";
  umlaut.name = "Ärger";
  cfg.profiles.push_back(umlaut);
  const std::vector<NameCase> names = {
      {"capital letters", "STANDARD", "standard"},
      {"first of two matches wins", "cosy", "cosy"},
      {"non-ASCII case differs", "ärger", std::nullopt},
      {"exact non-ASCII", "Ärger", "umlaut"},
  };
  // Letter case is ignored for ASCII only: "STANDARD" finds "standard", while "ärger" does not
  // find "Ärger". The error repeats the name as it was given.
  for (const auto& c : names) {
    SCOPED_TRACE(c.name);
    EngineRig rig = shown(cfg);
    // Starts from the second match, so that ending on "cosy" proves the first one was picked, and
    // a failed lookup can be seen to leave "cosy-2" active.
    rig->set_active_profile("cosy-2");
    auto r = rig->set_active_profile_by_name(c.given);
    if (c.activated) {
      ASSERT_TRUE(r);
      EXPECT_EQ(rig->settings().active_profile_id, *c.activated);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), "unknown profile name: " + c.given);
      EXPECT_EQ(rig->settings().active_profile_id, "cosy-2");
    }
  }
}

TEST(Displays, ToggleAndChange) {
  {
    SCOPED_TRACE("unknown display gets a config; a second call changes it");
    EngineRig rig = shown();
    // The display need not be attached: its setting is stored all the same. The second call must
    // update that entry, since a duplicate would make the size 2.
    rig->set_display_enabled("9", false);
    ASSERT_EQ(rig->settings().displays.size(), 1u);
    EXPECT_EQ(rig->settings().displays[0],
              (config::DisplayConfig{"9", false, std::nullopt, std::nullopt, std::nullopt}));
    rig->set_display_enabled("9", true);
    ASSERT_EQ(rig->settings().displays.size(), 1u);
    EXPECT_TRUE(rig->settings().displays[0].enabled);
  }
  {
    SCOPED_TRACE("shown: reconcile, then the target again without a fade");
    EngineRig rig = shown();
    rig->set_display_enabled("1", false);
    EXPECT_EQ(rig.calls(), (Calls{"reconcile_displays([])", kShowEditorNoFade}));
    // Display 1 is still disabled by the call above, so only display 2 is reconciled, while
    // displays() lists both.
    rig->on_displays_changed(
        {testing::display("1", 0, 0, 2000, 1200, true), testing::display("2", 2000, 0, 1000, 800)});
    EXPECT_EQ(rig.calls(), (Calls{"reconcile_displays([2])", kShowEditorNoFade}));
    EXPECT_EQ(rig->displays().size(), 2u);
  }
  {
    SCOPED_TRACE("hidden: reconcile only");
    EngineRig rig = shown();
    rig->set_temp_reveal(true);
    rig.calls();
    rig->set_display_enabled("1", true);
    EXPECT_EQ(rig.calls(), Calls{"reconcile_displays([1])"});
  }
  {
    // The editor's target is still stored after the loss. Resending it blindly would brighten the
    // editor again, so the resend has to respect the lost focus.
    SCOPED_TRACE("all dimmed after losing focus: stays all dimmed");
    auto cfg = testing::engine_settings();
    cfg.general.no_focus_strategy = config::NoFocusStrategy::DimAll;
    EngineRig rig = shown(cfg);
    rig->handle_focus_event(FocusEvent::no_focus());
    rig.calls();
    rig->on_displays_changed(one_display());
    EXPECT_EQ(rig.calls(), (Calls{"reconcile_displays([1])", "retarget(none animate=false)"}));
  }
  {
    // With no matching profile there are no display settings to derive, so the attached display is
    // left out of the reconcile and the list is empty.
    SCOPED_TRACE("no active profile: empty reconciles");
    auto cfg = testing::engine_settings();
    cfg.active_profile_id = "gone";
    EngineRig rig(cfg);
    rig->on_displays_changed(one_display());
    EXPECT_EQ(rig.calls(), Calls{"reconcile_displays([])"});
    EXPECT_TRUE(rig->display_settings().empty());
  }
}

}  // namespace
}  // namespace tessmar::core::engine

namespace tessmar::core::engine {
namespace {

TEST(CommonTail, TakesNewRulesIntoAccount) {
  EngineRig rig(testing::engine_settings(), one_display());
  Scene s("Slides", 301, 30, {0, 0, 500, 500});
  rig->handle_focus_event(s.event());
  EXPECT_EQ(rig->pause_reason(), std::nullopt);
  // Changes the settings behind the engine's back. on_focused asks the rule index, not this list,
  // so common_tail has to run before the rule counts. "slides" matches the owner "Slides" despite
  // the capital.
  DimEngineTestPeer::settings(*rig).rules.push_back({"r1", "slides", config::RuleType::PauseWhenFrontmost, true});
  DimEngineTestPeer::common_tail(*rig);
  // The pause is decided while a focus event is handled, so the same window is reported once more.
  rig->handle_focus_event(s.event());
  EXPECT_EQ(rig->pause_reason(), PauseReason::ExemptApp);
}

// Under DimAll the screen stays all dimmed from the loss of focus until a
// window gets focus again, whatever sends the overlays again; the next
// focused window is bright again.
TEST(DimAllAfterLostFocus, EveryResendKeepsEveryDisplayDimmed) {
  struct Case {
    std::string name;
    // Returns void because ASSERT_TRUE needs it. A failed assertion leaves only the lambda, and
    // the checks after the call still run.
    std::function<void(DimEngine&)> resend;
  };
  const std::vector<Case> cases = {
      {"edit tail", [](DimEngine& e) { ASSERT_TRUE(e.apply_op(ops::ConfigOp{ops::ConfigOp::DeleteRules{}})); }},
      {"display toggle", [](DimEngine& e) { e.set_display_enabled("1", true); }},
      {"display change", [](DimEngine& e) { e.on_displays_changed(one_display()); }},
      {"intensity command", [](DimEngine& e) { e.set_intensity(60); }},
      {"intensity from switched off",
       [](DimEngine& e) {
         // Zero switches dimming off and 60 switches it on again, so this takes the route through
         // the hidden state that the plain intensity case misses.
         e.set_intensity(0);
         e.set_intensity(60);
       }},
      {"reveal release",
       [](DimEngine& e) {
         e.set_temp_reveal(true);
         e.set_temp_reveal(false);
       }},
      {"profile activation", [](DimEngine& e) { ASSERT_TRUE(e.set_active_profile("cosy")); }},
      {"switched off and on",
       [](DimEngine& e) {
         e.set_enabled(false);
         e.set_enabled(true);
       }},
      {"end of a forced break",
       [](DimEngine& e) {
         e.fire_trigger_action({config::TriggerAction::ForceBreak{5}});
         e.end_force_break();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Two profiles, because the activation case needs "cosy" to exist.
    auto cfg = two_profiles();
    cfg.general.no_focus_strategy = config::NoFocusStrategy::DimAll;
    EngineRig rig = shown(cfg);
    rig->handle_focus_event(FocusEvent::no_focus());
    EXPECT_EQ(rig.calls(), Calls{"retarget(none animate=true)"});
    c.resend(*rig);
    const Calls calls = rig.calls();
    const auto retargets = std::count_if(calls.begin(), calls.end(),
                                         [](const std::string& call) { return call.starts_with("retarget("); });
    // Without at least one retarget the loop below would check nothing and pass.
    EXPECT_GE(retargets, 1) << ::testing::PrintToString(calls);
    for (const auto& call : calls) {
      if (call.starts_with("retarget(")) {
        EXPECT_TRUE(call.starts_with("retarget(none ")) << call;
      }
    }
    EXPECT_FALSE(rig->pause_reason());

    // The editor's target equals the stored one, for which on_focused would normally just
    // re-assert the order. After a dimmed loss of focus it must send a real retarget.
    rig->handle_focus_event(editor().event());
    const Calls back = rig.calls();
    ASSERT_FALSE(back.empty());
    // Only the start is compared, because the fade differs by case: "cosy" has animation turned
    // off.
    EXPECT_TRUE(back.back().starts_with("retarget(wid=101 ")) << back.back();
  }
}

// A focus lost while dimming was off: switched on again, DimAll shows every
// display dimmed, not the window focused before.
TEST(DimAllAfterLostFocus, LostWhileSwitchedOff) {
  auto cfg = testing::engine_settings();
  cfg.general.no_focus_strategy = config::NoFocusStrategy::DimAll;
  EngineRig rig = shown(cfg);
  rig->set_enabled(false);
  // With dimming off, on_no_focus hides and returns early, but under DimAll it first marks the
  // loss as handled. That mark is what lets switching on dim every display instead of showing the
  // stored editor target.
  rig->handle_focus_event(FocusEvent::no_focus());
  rig.calls();
  rig->set_enabled(true);
  EXPECT_EQ(rig.calls(), Calls{"retarget(none animate=true)"});
  // The loss is marked as handled, the overlays are shown and no window of the program itself is
  // involved, so on_no_focus returns before sending anything.
  rig->handle_focus_event(FocusEvent::no_focus());
  EXPECT_EQ(rig.calls(), Calls{}) << "the loss of focus was handled once";
}

// The other strategies keep their answers: KeepLastWindow brings the last
// window back, a system overview leaves nothing to show.
TEST(DimAllAfterLostFocus, OtherStrategiesAndTheOverview) {
  {
    SCOPED_TRACE("KeepLastWindow");
    EngineRig rig = shown();
    // KeepLastWindow shows the stored target again and forgets only the last ids, so the later
    // intensity command still has window 101 to show.
    rig->handle_focus_event(FocusEvent::no_focus());
    rig.calls();
    rig->set_intensity(60);
    EXPECT_EQ(rig.calls(), (Calls{"set_intensity(60)", kShowEditorNoFade}));
  }
  {
    SCOPED_TRACE("DimAll, then the overview");
    auto cfg = testing::engine_settings();
    cfg.general.no_focus_strategy = config::NoFocusStrategy::DimAll;
    EngineRig rig = shown(cfg);
    rig->handle_focus_event(FocusEvent::no_focus());
    // The overview clears both the stored target and the mark of the handled loss. If the mark
    // stayed, switching on would dim every display as in the test above.
    rig->handle_focus_event(FocusEvent::system_overview());
    rig->set_enabled(false);
    rig.calls();
    rig->set_enabled(true);
    EXPECT_EQ(rig.calls(), Calls{}) << "nothing to show until a window gets focus";
  }
}

}  // namespace
}  // namespace tessmar::core::engine
