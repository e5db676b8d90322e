// Focus handling: pauses, the no-focus strategies, the overview, sticky
// dialogs, recent windows, raising and the unchanged-target path.
#include <gtest/gtest.h>

#include "core/engine/builtin_exempts.hpp"
#include "core/engine/dim_engine.hpp"
#include "support/engine_fixture.hpp"
#include "support/log_capture.hpp"

namespace tessmar::core::engine {
namespace {

using displays::Rect;
using testing::editor;
using testing::EngineRig;
using testing::one_display;
using testing::Scene;
using Calls = std::vector<std::string>;

// Feeds a DimEngine scripted focus events and checks what it asks of the overlays, which EngineRig
// records as call strings, along with the engine's own state and its log lines. A test builds a
// rig from settings and displays, sends events made from Scene snapshots or FocusEvent factories,
// and compares rig.calls() with the exact list expected. Reading the calls also empties the
// record, so a bare rig.calls() throws away the setup steps and decides which event the next
// expectation covers. Many tests send the same event a second time, because a repeat must not redo
// the work of the first.
config::AppConfig settings_with(std::function<void(config::AppConfig&)> edit) {
  auto cfg = testing::engine_settings();
  edit(cfg);
  return cfg;
}

// Differs from editor() in both process (20 against 10) and window (201 against 101), so focusing
// it is a change of application. It starts at x=900, right of the editor's edge at 800, so the two
// do not overlap.
Scene browser() { return Scene("Browser", 201, 20, {900, 25, 800, 600}); }

TEST(FocusEvents, SameSnapshotTwiceOnlyReasserts) {
  EngineRig rig(testing::engine_settings(), one_display());
  testing::LogCapture log;
  rig->handle_focus_event(editor().event());
  // No application came before this one, so the first event counts as a change of application and
  // the retarget is animated.
  EXPECT_EQ(rig.calls(), Calls{"retarget(wid=101 rects=1 anchors=[1:101] animate=true)"});
  EXPECT_EQ(log.messages(),
            Calls{"focus: \"Editor\" pid=10 wid=101 frame=(0, 25, 800x600) -> target wid=101 rects=1 "
                  "app_changed=true animate=true sticky=false raise=false fs=0 app_windows= visible=0"});
  rig->handle_focus_event(editor().event());
  // The second, identical snapshot resolves to the target already in force. The overlays are then
  // only reasserted, and no second log line is written.
  EXPECT_EQ(rig.calls(), Calls{"reassert()"});
  EXPECT_EQ(log.messages().size(), 1u);
  EXPECT_FALSE(rig->overlays_hidden());
  EXPECT_EQ(rig->last_window_id(), 101u);
  EXPECT_EQ(rig->last_process_id(), 10);
}

TEST(FocusEvents, LogLineListsTheApplicationsWindowsAndShortNumbers) {
  EngineRig rig(testing::engine_settings(), one_display());
  testing::LogCapture log;
  // The x of 0.5 keeps its fraction in the log line while 25 and 1512 are written without
  // decimals. Windows added with same() belong to process 10 and are listed as app_windows=102,103
  // without the focused 101; the Mail window added with other() is what visible=1 counts.
  Scene s("Editor", 101, 10, {0.5, 25, 1512, 900});
  s.same(102, {10, 10, 100, 100}).same(103, {20, 20, 100, 100}).other("Mail", 201, 20, {900, 0, 100, 100});
  rig->handle_focus_event(s.event());
  EXPECT_EQ(log.messages(),
            Calls{"focus: \"Editor\" pid=10 wid=101 frame=(0.5, 25, 1512x900) -> target wid=101 rects=1 "
                  "app_changed=true animate=true sticky=false raise=false fs=0 app_windows=102,103 visible=1"});
}

// Two sources can pause the dimming: the built-in names and the user's rules of type
// PauseWhenFrontmost. Both compare names without regard to ASCII case, but a trailing space makes
// a different name.
TEST(FocusEvents, ExemptApplicationsPause) {
  struct Case {
    std::string name;
    std::string owner;
    std::vector<config::AppRule> rules;
    bool paused;
  };
  // The last two rows guard the rule side: a rule must be enabled and of the pausing type. A
  // DimExempt rule concerns which windows stay bright and leaves the focus handling running, so
  // Slides is followed as usual.
  const std::vector<Case> cases = {
      {"dock", "Plank", {}, true},
      {"ASCII case folded", "pLANK", {}, true},
      {"trailing space", "Plank ", {}, false},
      {"a name not listed on the rules page", "cairo-dock", {}, true},
      {"a program of the desktop's that is no part of its shell", "Xfce4-terminal", {}, false},
      {"pause rule", "Slides", {{"r1", "slides", config::RuleType::PauseWhenFrontmost, true}}, true},
      {"disabled pause rule", "Slides", {{"r1", "Slides", config::RuleType::PauseWhenFrontmost, false}}, false},
      {"exempt rule is not a pause", "Slides", {{"r1", "Slides", config::RuleType::DimExempt, true}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig rig(settings_with([&](auto& cfg) { cfg.rules = c.rules; }), one_display());
    testing::LogCapture log;
    // The editor gets focus first so that a target exists; without it there would be nothing to
    // compare the kept target with.
    rig->handle_focus_event(editor().event());
    rig.calls();
    // A copy, not a reference, because the next event may replace the engine's target.
    const HighlightTarget before = *rig->current_target();
    Scene s(c.owner, 301, 30, {0, 0, 500, 500});
    rig->handle_focus_event(s.event());
    if (c.paused) {
      EXPECT_EQ(rig.calls(), Calls{"hide_all(true)"});
      EXPECT_EQ(rig->pause_reason(), PauseReason::ExemptApp);
      // The pause keeps the target but forgets the window id. This pairing is what lets the same
      // window count as a new focus when the pause ends.
      EXPECT_EQ(*rig->current_target(), before);
      EXPECT_EQ(rig->last_window_id(), std::nullopt);
      EXPECT_EQ(log.count("-> pause (exempt app)"), 1u);
    } else {
      EXPECT_EQ(rig.calls(), Calls{"retarget(wid=301 rects=1 anchors=[1:301] animate=true)"});
      EXPECT_EQ(rig->pause_reason(), std::nullopt);
    }
  }
}

// The pause line is tied to the pair of window and process: a repeat of both is silent, and a
// change of either one writes a line again even though the pause goes on.
TEST(FocusEvents, ExemptLineOnlyWhenThePauseBeginsOrTheApplicationChanges) {
  EngineRig rig(testing::engine_settings(), one_display());
  testing::LogCapture log;
  rig->handle_focus_event(editor().event());
  Scene dock("Plank", 5, 50, {0, 1100, 2000, 100});
  // Five identical events stand for a dock that keeps reporting itself. One line comes out, from
  // the first.
  for (int i = 0; i < 5; ++i) rig->handle_focus_event(dock.event());
  EXPECT_EQ(log.count("-> pause (exempt app)"), 1u);
  EXPECT_TRUE(log.contains("focus: \"Plank\" pid=50 wid=5 -> pause (exempt app)"));
  // Process 50 stays and the window goes from 5 to 6, which is enough for a second line.
  rig->handle_focus_event(Scene("Plank", 6, 50, {0, 0, 10, 10}).event());  // another window
  EXPECT_EQ(log.count("-> pause (exempt app)"), 2u);
  // Now the window id stays at 6 and the process goes from 50 to 51, giving the third line.
  rig->handle_focus_event(Scene("Xfce4-panel", 6, 51, {0, 0, 10, 10}).event());  // another process
  EXPECT_EQ(log.count("-> pause (exempt app)"), 3u);
  rig.calls();
  // After the pause the same target as before is shown again, as a change of application.
  rig->handle_focus_event(editor().event());
  EXPECT_EQ(rig.calls(), Calls{"retarget(wid=101 rects=1 anchors=[1:101] animate=true)"});
  // The target equals the one from before the pause, yet app_changed is true, since the pause
  // cleared what the engine remembered as last focused.
  EXPECT_TRUE(rig->current_target()->app_changed);
  rig->handle_focus_event(dock.event());
  // The editor in between ended the pause, so the dock of the earlier events writes its line once
  // more and the count goes from 3 to 4.
  EXPECT_EQ(log.count("-> pause (exempt app)"), 4u);  // a new pause
}

// With pause_on_system_view off the overview event is dropped whole. With it on, the pause is
// stricter than the one for an exempt application: the target is given up as well.
TEST(FocusEvents, SystemOverview) {
  for (bool pause_on_view : {false, true}) {
    SCOPED_TRACE(pause_on_view);
    EngineRig rig(settings_with([&](auto& cfg) { cfg.general.pause_on_system_view = pause_on_view; }), one_display());
    testing::LogCapture log;
    rig->handle_focus_event(editor().event());
    rig.calls();
    rig->handle_focus_event(FocusEvent::system_overview());
    if (!pause_on_view) {
      EXPECT_EQ(rig.calls(), Calls{});
      EXPECT_EQ(rig->pause_reason(), std::nullopt);
      EXPECT_TRUE(rig->current_target().has_value());
      // No pause began, so the checks of a running pause and its end do not apply.
      continue;
    }
    // The argument is false here, while the pauses for an exempt application and for a lost focus
    // call hide_all(true).
    EXPECT_EQ(rig.calls(), Calls{"hide_all(false)"});
    EXPECT_EQ(rig->pause_reason(), PauseReason::SystemView);
    // Unlike an exempt application's pause, nothing is kept for later, so the next focused window
    // has to supply the target anew.
    EXPECT_FALSE(rig->current_target().has_value());
    EXPECT_TRUE(log.contains("focus: system overview active, dimming hidden (US-017)"));
    log.clear();
    rig->handle_focus_event(FocusEvent::system_overview());
    // A loss of focus during the overview must not run the no-focus strategy: it would replace the
    // SystemView reason or bring the overlays back over the overview.
    rig->handle_focus_event(FocusEvent::no_focus());
    EXPECT_EQ(rig.calls(), Calls{});
    EXPECT_TRUE(log.messages().empty());
    EXPECT_EQ(rig->pause_reason(), PauseReason::SystemView);
    // A focused window is what ends this pause. The reason is cleared and the overlays return
    // through an ordinary retarget.
    rig->handle_focus_event(editor().event());
    EXPECT_EQ(rig.calls(), Calls{"retarget(wid=101 rects=1 anchors=[1:101] animate=true)"});
    EXPECT_EQ(rig->pause_reason(), std::nullopt);
  }
}

// Each row gives the calls for the first loss of focus; a second loss must give none.
// KeepLastWindow needs a target to keep, so without one it ends up as DimAll does, with every
// display dimmed.
TEST(FocusEvents, NoFocusStrategies) {
  struct Case {
    config::NoFocusStrategy strategy;
    bool with_target;
    Calls first;
    std::optional<PauseReason> pause;
  };
  using S = config::NoFocusStrategy;
  const std::vector<Case> cases = {
      {S::KeepLastWindow, true, {"retarget(wid=101 rects=1 anchors=[1:101] animate=true)"}, std::nullopt},
      {S::KeepLastWindow, false, {"retarget(none animate=true)"}, std::nullopt},
      {S::DimAll, true, {"retarget(none animate=true)"}, std::nullopt},
      {S::Pause, true, {"hide_all(true)"}, PauseReason::NoFocusPaused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(config::text_form(c.strategy)) + (c.with_target ? " with target" : " without target"));
    EngineRig rig(settings_with([&](auto& cfg) { cfg.general.no_focus_strategy = c.strategy; }), one_display());
    testing::LogCapture log;
    if (c.with_target) rig->handle_focus_event(editor().event());
    rig.calls();
    rig->handle_focus_event(FocusEvent::no_focus());
    EXPECT_EQ(rig.calls(), c.first);
    EXPECT_EQ(rig->pause_reason(), c.pause);
    // Holds under DimAll and Pause too: the overlays show no target or are hidden, but the engine
    // still has the last one.
    EXPECT_EQ(rig->current_target().has_value(), c.with_target);  // the target is kept for later
    EXPECT_EQ(rig->last_window_id(), std::nullopt);
    // The loss is logged when a window had the focus before. Without one there is nothing to lose,
    // though the strategy still runs and makes its calls.
    EXPECT_EQ(log.count("focus: lost"), c.with_target ? 1u : 0u);
    if (c.with_target) {
      EXPECT_TRUE(log.contains("focus: lost (strategy " + std::string(config::text_form(c.strategy)) +
                               ", last wid Some(101))"));
    }
    // The loss was already handled, so a repeat makes no call and writes no line under any
    // strategy in the table.
    rig->handle_focus_event(FocusEvent::no_focus());
    EXPECT_EQ(rig.calls(), Calls{});
    EXPECT_EQ(log.count("focus: lost"), c.with_target ? 1u : 0u);
  }
}

TEST(FocusEvents, DimAllWithoutTargetStaysDimmedWhenSwitchedOnAgain) {
  EngineRig rig(settings_with([](auto& cfg) { cfg.general.no_focus_strategy = config::NoFocusStrategy::DimAll; }),
                one_display());
  rig->handle_focus_event(FocusEvent::no_focus());
  EXPECT_EQ(rig.calls(), Calls{"retarget(none animate=true)"});
  // Intensity 0 acts as switching off: the driver gets hide_all(true) and no set_intensity(0).
  rig->set_intensity(0);
  rig->set_intensity(50);  // on again, no window has focus: every display dimmed
  // Going from 0 to 50 sends the intensity first and then shows the overlays again with no bright
  // window, which is the DimAll result from before the switch-off.
  EXPECT_EQ(rig.calls(), (Calls{"hide_all(true)", "set_intensity(50)", "retarget(none animate=true)"}));
  EXPECT_FALSE(rig->overlays_hidden());
  rig->handle_focus_event(FocusEvent::no_focus());
  EXPECT_EQ(rig.calls(), Calls{}) << "a loss of focus is handled once";
}

// Under DimAll the window focused again after a loss of focus is bright
// again, also when it is the window that had the focus before.
TEST(FocusEvents, DimAllShowsTheSameWindowAgainWhenItGetsFocusBack) {
  EngineRig rig(settings_with([](auto& cfg) { cfg.general.no_focus_strategy = config::NoFocusStrategy::DimAll; }),
                one_display());
  rig->handle_focus_event(editor().event());
  rig->handle_focus_event(FocusEvent::no_focus());
  rig.calls();
  rig->handle_focus_event(editor().event());
  const Calls calls = rig.calls();
  ASSERT_EQ(calls.size(), 1u);
  // Only the start of the call is fixed: it must be a retarget to window 101. The rest of the
  // arguments is left open here.
  EXPECT_TRUE(calls[0].starts_with("retarget(wid=101 ")) << calls[0];
  rig->handle_focus_event(editor().event());
  EXPECT_EQ(rig.calls(), Calls{"reassert()"}) << "unchanged from then on";
}

// The window that had the focus before a loss of focus (one of our own
// windows in front, say) is followed again when it gets the focus back: its
// line is written, its ids are kept for the sticky rule and the next loss is
// told, though the overlays kept its target meanwhile.
TEST(FocusEvents, FocusBackAfterALossIsFollowedAgain) {
  EngineRig rig(testing::engine_settings(), one_display());  // KeepLastWindow
  testing::LogCapture log;
  rig->handle_focus_event(editor().event());
  rig->handle_focus_event(FocusEvent::no_focus());
  rig.calls();
  rig->handle_focus_event(editor().event());
  EXPECT_EQ(rig.calls(), Calls{"retarget(wid=101 rects=1 anchors=[1:101] animate=true)"});
  // The space after 101 ends the number, so the pattern cannot match a longer id. Two lines mean
  // that the return of the focus was logged like a first focus.
  EXPECT_EQ(log.count("focus: \"Editor\" pid=10 wid=101 "), 2u);
  EXPECT_EQ(rig->last_window_id(), 101u);
  EXPECT_EQ(rig->last_process_id(), 10);
  rig->handle_focus_event(editor().event());
  EXPECT_EQ(rig.calls(), Calls{"reassert()"}) << "unchanged from then on";

  Scene dialog("Editor", 102, 10, {100, 100, 300, 200});
  // The editor window stays in the snapshot behind the dialog. The sticky rule needs it there, and
  // needs 101 as the remembered window, to tie dialog 102 to it.
  dialog.same(101, {0, 25, 800, 600});
  rig->handle_focus_event(dialog.event());
  EXPECT_EQ(rig->current_target()->anchor_wid, 101u) << "a dialog inside the window sticks to it";

  rig->handle_focus_event(FocusEvent::no_focus());
  // The first loss came before the editor got its focus back. This second one is told because the
  // return restored the remembered window ids.
  EXPECT_EQ(log.count("focus: lost"), 2u);
}

// The program's own window in front with the focus (the settings window on
// a first start, say): its windows are never the focused window, but while
// nothing else is to stay bright the overlays stand below it.
FocusEvent own_window(std::uint32_t wid = 900) {
  return FocusEvent::no_focus_in_own(testing::summary("tessmar", wid, 4242, Rect{300, 200, 900, 700}));
}

TEST(FocusEvents, TheProgramsOwnWindowInFrontStaysReadable) {
  struct Case {
    config::NoFocusStrategy strategy;
    bool with_target;
    Calls calls;
  };
  using S = config::NoFocusStrategy;
  const Calls below_own{"retarget(wid=900 rects=1 anchors=[1:900] animate=true)"};
  // The own window is used as the bright one when the strategy leaves nothing else bright.
  // KeepLastWindow with a target keeps 101, and the own window in front is above those overlays
  // anyway. DimAll drops 101 from the picture, so 900 takes the place even with a target. Pause
  // hides the overlays, so nothing needs arranging.
  const std::vector<Case> cases = {
      {S::KeepLastWindow, false, below_own},
      {S::KeepLastWindow, true, {"retarget(wid=101 rects=1 anchors=[1:101] animate=true)"}},  // it stands above that
      {S::DimAll, false, below_own},
      {S::DimAll, true, below_own},
      {S::Pause, true, {"hide_all(true)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(config::text_form(c.strategy)) + (c.with_target ? " with target" : " without target"));
    EngineRig rig(settings_with([&](auto& cfg) { cfg.general.no_focus_strategy = c.strategy; }), one_display());
    if (c.with_target) rig->handle_focus_event(editor().event());
    rig.calls();
    rig->handle_focus_event(own_window());
    EXPECT_EQ(rig.calls(), c.calls);
    EXPECT_EQ(rig->current_target().has_value(), c.with_target) << "the own window is no focus target";
    EXPECT_EQ(rig->last_window_id(), std::nullopt);
    rig->handle_focus_event(own_window());
    EXPECT_EQ(rig.calls(), Calls{}) << "the same window again changes nothing";
  }
}

// On two displays, the last window kept bright on one, the own window in
// front on the other, where nothing stays bright: the overlays of that
// display stand below it.
TEST(FocusEvents, TheOwnWindowInFrontOnADisplayWithNothingBright) {
  std::vector<displays::DisplayInfo> two = one_display();
  // The second display covers x from 2000 to 3920, and the own window at x=2300 lies inside it.
  two.push_back(testing::display("2", 2000, 0, 1920, 1080));
  EngineRig rig(testing::engine_settings(), two);
  rig->handle_focus_event(editor().event());
  rig.calls();
  rig->handle_focus_event(
      FocusEvent::no_focus_in_own(testing::summary("tessmar", 900, 4242, Rect{2300, 200, 900, 700})));
  // Overlays are anchored per display: those of display 1 go below 101 and those of display 2
  // below 900. rects stays at 1, so the own window adds an anchor and no second bright area.
  EXPECT_EQ(rig.calls(), Calls{"retarget(wid=101 rects=1 anchors=[1:101,2:900] animate=true)"});
  rig->handle_focus_event(own_window());  // on display 1, over the window kept bright
  // The default own window sits at x=300, on display 1, where 101 is already the anchor. Display 2
  // has nothing in front any more and loses its entry.
  EXPECT_EQ(rig.calls(), Calls{"retarget(wid=101 rects=1 anchors=[1:101] animate=true)"});
}

TEST(FocusEvents, TheOwnWindowInFrontFollowsWindowsCommandsAndBreaks) {
  EngineRig rig(testing::engine_settings(), one_display());  // KeepLastWindow, no window focused yet
  testing::LogCapture log;
  rig->handle_focus_event(own_window());
  EXPECT_EQ(log.count("focus: own window wid=900 in front -> overlays below it"), 1u);
  rig.calls();
  // An intensity from the settings page keeps it readable.
  rig->set_intensity(55);
  EXPECT_EQ(rig.calls(), (Calls{"set_intensity(55)", "retarget(wid=900 rects=1 anchors=[1:900] animate=false)"}));
  // Another of its windows gets the focus; then none of them.
  rig->handle_focus_event(own_window(901));
  EXPECT_EQ(rig.calls(), Calls{"retarget(wid=901 rects=1 anchors=[1:901] animate=true)"});
  rig->handle_focus_event(FocusEvent::no_focus());
  // Neither a kept target nor an own window is left, so KeepLastWindow has nothing to show and
  // every display is dimmed.
  EXPECT_EQ(rig.calls(), Calls{"retarget(none animate=true)"});
  // A forced break dims it too; when the break ends it is readable again.
  rig->handle_focus_event(own_window());
  rig->fire_trigger_action({config::TriggerAction::ForceBreak{5}});
  rig.calls();
  rig->handle_focus_event(own_window(901));
  // During the break an event for window 901 is answered with a reassert and otherwise dropped, so
  // the engine still holds 900 as the own window in front.
  EXPECT_EQ(rig.calls(), Calls{"reassert()"});
  rig->end_force_break();
  // Window 900 returns, not 901, because the state is the one from before the break.
  EXPECT_EQ(rig.calls(), Calls{"retarget(wid=900 rects=1 anchors=[1:900] animate=true)"});
  // Another application's window gets the focus: the engine follows it.
  rig->handle_focus_event(editor().event());
  EXPECT_EQ(rig.calls(), Calls{"retarget(wid=101 rects=1 anchors=[1:101] animate=true)"});
  rig->set_intensity(40);
  // The own window is forgotten once another application has the focus. If it were not, this
  // resend could go back to 900.
  EXPECT_EQ(rig.calls(), (Calls{"set_intensity(40)", "retarget(wid=101 rects=1 anchors=[1:101] animate=false)"}));
}

TEST(FocusEvents, DroppedWhileRevealHeldOrBreakRuns) {
  for (bool reveal : {true, false}) {
    SCOPED_TRACE(reveal ? "reveal held" : "forced break");
    auto cfg = testing::engine_settings();
    // With a limit of 3 the browser would join the recent list if its event were followed, so an
    // unchanged list shows that it was dropped.
    cfg.profiles[0].focus_limit = 3;
    EngineRig rig(cfg, one_display());
    rig->handle_focus_event(editor().event());
    if (reveal)
      rig->set_temp_reveal(true);
    else
      rig->fire_trigger_action({config::TriggerAction::ForceBreak{5}});
    rig.calls();
    const RecentWindows recent = rig->recent_windows();
    rig->handle_focus_event(browser().event());
    rig->handle_focus_event(FocusEvent::no_focus());
    rig->handle_focus_event(FocusEvent::system_overview());
    // A break keeps its overlays in front of whatever window came forward.
    EXPECT_EQ(rig.calls(), reveal ? Calls{} : (Calls{"reassert()", "reassert()", "reassert()"}));
    EXPECT_EQ(rig->recent_windows(), recent);
    // The loss of focus was dropped as well; if it had been handled, the remembered id would be
    // empty.
    EXPECT_EQ(rig->last_window_id(), 101u);
  }
}

TEST(FocusEvents, DisabledOnlyKeepsTheOverlaysHidden) {
  EngineRig rig(testing::engine_settings(), one_display());
  rig->handle_focus_event(editor().event());
  rig->set_enabled(false);
  EXPECT_EQ(rig.calls(), (Calls{"retarget(wid=101 rects=1 anchors=[1:101] animate=true)", "hide_all(true)"}));
  const RecentWindows recent = rig->recent_windows();
  rig->handle_focus_event(browser().event());
  rig->handle_focus_event(FocusEvent::no_focus());
  // While dimming is off there is not even a reassert, in contrast to a break, where the overlays
  // are showing and must stay in front.
  EXPECT_EQ(rig.calls(), Calls{});
  EXPECT_EQ(rig->recent_windows(), recent);
  EXPECT_EQ(rig->last_window_id(), std::nullopt);  // forgotten by switching off
}

TEST(FocusEvents, StickyDialogs) {
  struct Case {
    std::string name;
    Rect dialog;
    bool dialog_fullscreen;
    bool sticky;
  };
  // The parent is at (0, 25) with size 800x600 and the tolerance is 2 points. A dialog at (-2, 23)
  // is 2 points out on both sides and passes; one at x=-3 does not. The dialog must also be
  // smaller than the parent, and the switch into fullscreen is excluded.
  const std::vector<Case> cases = {
      {"inside within 2 points", {-2, 23, 300, 200}, false, true},
      {"sticks out by 3 points", {-3, 100, 300, 200}, false, false},
      {"as large as the window", {0, 25, 800, 600}, false, false},
      {"switching into fullscreen", {100, 100, 300, 200}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig rig(testing::engine_settings(), one_display());
    testing::LogCapture log;
    rig->handle_focus_event(editor().event());
    rig.calls();
    // The dialog has its own window id but the editor's process id 10.
    Scene dialog("Editor", 102, 10, c.dialog);
    dialog.same(101, {0, 25, 800, 600}).fullscreen(c.dialog_fullscreen);
    rig->handle_focus_event(dialog.event());
    const auto& t = *rig->current_target();
    if (c.sticky) {
      EXPECT_EQ(t.anchor_wid, 101u);
      // Both areas stay bright, the dialog's first and the parent's second, though the overlays
      // are anchored below the parent.
      EXPECT_EQ(t.rects, (std::vector<Rect>{c.dialog, {0, 25, 800, 600}}));
      EXPECT_EQ(rig.calls(), Calls{"retarget(wid=101 rects=2 anchors=[1:101] animate=false)"});
      // The engine goes on remembering the parent and not the dialog, so for the recent list and
      // later events the focus has not moved.
      EXPECT_EQ(rig->last_window_id(), 101u);
      EXPECT_EQ(rig->recent_windows().size(), 1u);
      EXPECT_EQ(rig->recent_windows()[0].wid, 101u);  // the recent list is left alone
    } else {
      EXPECT_EQ(t.anchor_wid, 102u);
      EXPECT_EQ(rig->recent_windows()[0].wid, 102u);
    }
    EXPECT_EQ(log.count("sticky=true"), c.sticky ? 1u : 0u);
  }
}

TEST(FocusEvents, StickyDialogIsRaisedInFrontOfItsParent) {
  // Limit 2 and an exempt window: the bright windows are split by another
  // application's window, so they are raised; the dialog must end in front.
  auto cfg = testing::engine_settings();
  cfg.profiles[0].focus_limit = 2;
  cfg.rules = {{"r1", "Notes", config::RuleType::DimExempt, true}};
  EngineRig rig(cfg, one_display());
  const Rect parent{0, 0, 800, 600};
  Scene p("Editor", 1, 10, parent);
  // Notes is in front of the editor, and both are bright. The anchor is the rearmost of them,
  // window 1.
  p.other("Notes", 9, 40, {1000, 0, 200, 200}).z({9, 1});
  rig->handle_focus_event(p.event());
  EXPECT_EQ(rig->current_target()->anchor_wid, 1u);
  rig.calls();
  Scene d("Editor", 2, 10, {100, 100, 200, 200});
  d.same(1, parent).other("Mail", 5, 50, {900, 500, 400, 400}).other("Notes", 9, 40, {1000, 0, 200, 200});
  // From front to back: dialog, Mail, Notes, parent. Mail is not bright and stands between bright
  // windows, so the overlays have no single place that is below all bright windows and above Mail.
  d.z({2, 5, 9, 1});
  rig->handle_focus_event(d.event());
  // Raising goes from back to front, since each raise puts its window on top. Notes goes first and
  // the editor's windows last, as [1,2], so dialog 2 ends in front of parent 1.
  EXPECT_EQ(rig.calls(), (Calls{"raise_app_windows(pid=40 wids=[9])", "raise_app_windows(pid=10 wids=[1,2])",
                                "retarget(wid=1 rects=3 anchors=[1:1] animate=false)"}));
}

TEST(FocusEvents, RecentWindowsWithLimitTwo) {
  auto cfg = testing::engine_settings();
  cfg.profiles[0].focus_limit = 2;
  EngineRig rig(cfg, one_display());
  // Builds the same two windows with either one focused. The focused one is in front; the windows
  // lie side by side, A up to x=500 and B from x=600.
  auto scene = [](bool a_focused) {
    const Rect a{0, 0, 500, 500}, b{600, 0, 500, 500};
    Scene s(a_focused ? "A" : "B", a_focused ? 1 : 2, a_focused ? 10 : 20, a_focused ? a : b);
    s.other(a_focused ? "B" : "A", a_focused ? 2 : 1, a_focused ? 20 : 10, a_focused ? b : a);
    return s;
  };
  rig->handle_focus_event(scene(true).event());
  rig->handle_focus_event(scene(false).event());
  // B is focused and A is the other recent window behind it. Overlays below A, the rear one, leave
  // both bright.
  EXPECT_EQ(rig->current_target()->anchor_wid, 1u);  // both bright, below A
  EXPECT_EQ(rig->current_target()->rects.size(), 2u);
  rig->handle_focus_event(scene(true).event());
  EXPECT_EQ(rig->current_target()->anchor_wid, 2u);  // both bright, now below B
  EXPECT_EQ(rig->current_target()->rects.size(), 2u);
  // Focusing A again moves its entry to the front of the list and does not add a second one.
  EXPECT_EQ(rig->recent_windows().size(), 2u);
  EXPECT_EQ(rig->recent_windows()[0], (RecentEntry{1, 10}));
}

TEST(FocusEvents, ChangingModeOrLimitEmptiesTheRecentList) {
  auto cfg = testing::engine_settings();
  cfg.profiles[0].focus_limit = 3;
  // The copy differs from the active profile in its id and its limit, so the limit is the cause of
  // the emptied list.
  auto other = cfg.profiles[0];
  other.id = "wide";
  other.focus_limit = 4;
  cfg.profiles.push_back(other);
  EngineRig rig(cfg, one_display());
  rig->handle_focus_event(editor().event());
  rig->handle_focus_event(browser().event());
  EXPECT_EQ(rig->recent_windows().size(), 2u);
  ASSERT_TRUE(rig->set_active_profile("wide"));
  EXPECT_EQ(rig->recent_windows().size(), 2u);  // emptied at the next focused window
  rig->handle_focus_event(editor().event());
  // The editor was already one of the two entries, so a list that had been kept would still have
  // two. One entry means that it was emptied before the editor was added.
  EXPECT_EQ(rig->recent_windows().size(), 1u);
}

TEST(FocusEvents, RaisesWindowsSplitByOtherWindows) {
  auto cfg = testing::engine_settings();
  cfg.profiles[0].focus_limit = 2;
  EngineRig rig(cfg, one_display());
  Scene a("A", 1, 10, {0, 0, 500, 500});
  // C overlaps both A and B and is not to stay bright, so once A and B are the bright pair it is
  // in the way between them.
  a.other("C", 3, 30, {200, 200, 500, 500}).other("B", 2, 20, {600, 0, 500, 500});
  rig->handle_focus_event(a.event());
  rig.calls();
  Scene b("B", 2, 20, {600, 0, 500, 500});
  b.other("C", 3, 30, {200, 200, 500, 500}).other("A", 1, 10, {0, 0, 500, 500});
  rig->handle_focus_event(b.event());  // z: B, C, A
  // A is raised before B so that the focused B ends in front. The retarget is not animated,
  // although the application changed, because windows were raised.
  EXPECT_EQ(rig.calls(), (Calls{"raise_app_windows(pid=10 wids=[1])", "raise_app_windows(pid=20 wids=[2])",
                                "retarget(wid=1 rects=2 anchors=[1:1] animate=false)"}));
}

TEST(FocusEvents, WholeAppSplitApplicationIsRaisedOnce) {
  for (bool contiguous : {false, true}) {
    SCOPED_TRACE(contiguous ? "contiguous" : "split");
    auto cfg = testing::engine_settings();
    cfg.profiles[0].focus_mode = config::FocusMode::WholeApp;
    EngineRig rig(cfg, one_display());
    Scene s("Editor", 101, 10, {0, 0, 400, 400});
    // The Mail window starts at y=500, below the editor's windows, and overlaps none of them. Its
    // place in the window order is still enough for a raise.
    s.same(102, {400, 0, 400, 400}).same(103, {800, 0, 400, 400}).other("Mail", 201, 20, {0, 500, 400, 400});
    s.z(contiguous ? std::vector<std::uint32_t>{101, 102, 103, 201} : std::vector<std::uint32_t>{101, 201, 102, 103});
    s.contiguous(contiguous);
    rig->handle_focus_event(s.event());
    if (contiguous) {
      EXPECT_EQ(rig.calls(), Calls{"retarget(wid=103 rects=3 anchors=[1:103] animate=true)"});
    } else {
      // All windows of the process go in one request, rearmost first. Raised in the order 103,
      // 102, 101, they keep their order and the focused 101 ends on top.
      EXPECT_EQ(rig.calls(), (Calls{"raise_app_windows(pid=10 wids=[103,102,101])",
                                    "retarget(wid=103 rects=3 anchors=[1:103] animate=false)"}));
    }
    // Not again while the application stays frontmost.
    rig->handle_focus_event(s.event());
    // The snapshot still shows the split order in the second pass. Raising again on each event
    // would have the engine reorder windows over and over.
    EXPECT_EQ(rig.calls(), Calls{"reassert()"});
  }
}

TEST(BuiltinExempts, TwelveNamesAndSevenListed) {
  EXPECT_EQ(BUILTIN_EXEMPTS.size(), 12u);
  EXPECT_EQ(BUILTIN_EXEMPTS.front(), "Gnome-shell");
  EXPECT_EQ(BUILTIN_EXEMPTS.back(), "Cairo-dock");
  // The listed names are fewer than the matched ones. The list ends at Plank while the full table
  // goes on to Cairo-dock, which the pause test uses as its unlisted name.
  auto listed = listed_builtin_exempts();
  ASSERT_EQ(listed.size(), 7u);
  EXPECT_EQ(listed.front(), "Gnome-shell");
  EXPECT_EQ(listed.back(), "Plank");
  // Every name is matched, listed or not, and no other desktop's names are.
  for (auto name : BUILTIN_EXEMPTS) EXPECT_TRUE(is_builtin_exempt(name)) << name;
  for (auto name : {"Dock", "SystemUIServer", "WorkerW", "Nautilus", ""}) EXPECT_FALSE(is_builtin_exempt(name)) << name;
}

}  // namespace
}  // namespace tessmar::core::engine
