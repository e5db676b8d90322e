// Time-of-day and interval triggers, reminders, forced breaks and appearance.
#include <gtest/gtest.h>

#include "core/engine/dim_engine.hpp"
#include "support/engine_fixture.hpp"
#include "support/engine_test_peer.hpp"
#include "support/log_capture.hpp"

namespace tessmar::core::engine {
namespace {

using testing::EngineRig;
using testing::Scene;
using Calls = std::vector<std::string>;
using Events = std::vector<TickEvent>;
using S = config::TriggerSource;
using A = config::TriggerAction;
using std::chrono::minutes;
using std::chrono::seconds;

// The engine remembers firings by trigger id, so triggers in one rig need different ids; the name
// is the same for all of them.
config::AutomationTrigger trigger(std::string id, S::Value source, A::Value action, bool enabled = true) {
  return config::AutomationTrigger{std::move(id), "t", enabled, S{std::move(source)}, A{std::move(action)}};
}

config::AppConfig with_triggers(std::vector<config::AutomationTrigger> triggers) {
  auto cfg = testing::engine_settings();
  cfg.triggers = std::move(triggers);
  return cfg;
}

// Engine started at 2026-03-02 09:00:00 (the rig's clock).
EngineRig rig_with(std::vector<config::AutomationTrigger> triggers) {
  return EngineRig(with_triggers(std::move(triggers)), {testing::display("1", 0, 0, 2000, 1200, true)});
}

// Sets the clock to an absolute time in March 2026 and ticks once. The time may lie before that of
// the previous call, which the tests use to set the clock back.
Events tick_at(EngineRig& rig, int day, int hour, int minute, int second) {
  rig.clock->set_local(2026, 3, day, hour, minute, second);
  return rig->tick_time_triggers();
}

TEST(TimeOfDay, FiresOncePerMinuteAndAgainTheNextDay) {
  EngineRig rig = rig_with({trigger("remind", S::TimeOfDay{"10:00"}, A::RemindBreak{})});
  const Events once{TickEvent::rest_break_remind()};
  EXPECT_EQ(tick_at(rig, 2, 9, 59, 50), Events{});
  EXPECT_EQ(tick_at(rig, 2, 10, 0, 20), once);
  // Still 10:00, so the stored key "2026-03-02 10:00" matches and the trigger is held back.
  EXPECT_EQ(tick_at(rig, 2, 10, 0, 50), Events{});
  EXPECT_EQ(tick_at(rig, 2, 10, 1, 20), Events{});
  EXPECT_EQ(tick_at(rig, 2, 10, 0, 30), Events{});  // clock set back into the same minute
  EXPECT_EQ(tick_at(rig, 3, 10, 0, 5), once);       // next day
}

TEST(TimeOfDay, NoCatchingUpAndExactText) {
  // Trigger c has the same time as a but is disabled, and b is written without the leading zero.
  EngineRig rig = rig_with({trigger("a", S::TimeOfDay{"10:00"}, A::RemindBreak{}),
                            trigger("b", S::TimeOfDay{"7:00"}, A::RemindBreak{}),
                            trigger("c", S::TimeOfDay{"10:00"}, A::RemindBreak{}, false)});
  EXPECT_EQ(tick_at(rig, 2, 9, 59, 50), Events{});
  EXPECT_EQ(tick_at(rig, 2, 10, 1, 10), Events{});  // the minute passed without a tick
  // The clock formats this minute as "07:00", and the texts are compared as they stand.
  EXPECT_EQ(tick_at(rig, 3, 7, 0, 0), Events{});    // "7:00" never matches
}

// Elapsed time is cut to whole minutes before it is divided. At 09:19:59 that gives 19 / 20 = 0
// and nothing fires; at 09:20:00 it gives 20 / 20 = 1.
TEST(Interval, PeriodsCountFromTheEngineStart) {
  EngineRig rig = rig_with({trigger("rest", S::Interval{20}, A::RemindBreak{})});
  const Events once{TickEvent::rest_break_remind()};
  struct Step {
    int minute;
    int second;
    Events want;
  };
  // Engine start 09:00:00.
  const std::vector<Step> steps = {{0, 30, {}},  {19, 59, {}},   {20, 0, once}, {20, 30, {}},
                                   {39, 30, {}}, {40, 10, once}, {59, 50, {}}};
  for (const auto& st : steps) {
    SCOPED_TRACE(st.minute);
    EXPECT_EQ(tick_at(rig, 2, 9, st.minute, st.second), st.want);
  }
  // Asleep for several periods: once at the next tick.
  EXPECT_EQ(tick_at(rig, 2, 12, 5, 0), once);
  // 185 minutes are period 9, which the tick before has already recorded, so the periods skipped
  // from 3 to 8 are not made up one by one.
  EXPECT_EQ(tick_at(rig, 2, 12, 5, 30), Events{});
  // Clock set back before the start: negative minutes never fire.
  EXPECT_EQ(tick_at(rig, 2, 8, 0, 0), Events{});
}

TEST(Interval, ZeroNewAndChangedIntervals) {
  EngineRig rig = rig_with(
      {trigger("zero", S::Interval{0}, A::RemindBreak{}), trigger("late", S::Interval{30}, A::RemindBreak{}, false)});
  const Events once{TickEvent::rest_break_remind()};
  // 50 seconds are no whole minute, so the period is still 0 even with an interval of one minute.
  EXPECT_EQ(tick_at(rig, 2, 9, 0, 50), Events{});  // period 0
  EXPECT_EQ(tick_at(rig, 2, 9, 1, 0), once);       // every_min 0 behaves as 1
  EXPECT_EQ(tick_at(rig, 2, 9, 1, 40), Events{});
  EXPECT_EQ(tick_at(rig, 2, 9, 2, 0), once);

  // A reference into the engine's own settings. The edits below therefore reach the engine without
  // a reload, and its memory of fired periods is kept.
  auto& triggers = DimEngineTestPeer::settings(*rig).triggers;
  triggers[0].enabled = false;
  triggers[1].enabled = true;  // enabled after 45 minutes: fires at the next tick
  // 45 / 30 = 1, and nothing is recorded for "late" yet, so period 1 fires although it began at
  // 09:30.
  EXPECT_EQ(tick_at(rig, 2, 9, 45, 0), once);
  EXPECT_EQ(tick_at(rig, 2, 9, 45, 30), Events{});
  std::get<S::Interval>(triggers[1].trigger.value).every_min = 15;  // period 3 now
  // 46 / 15 = 3 differs from the recorded 1, so the shorter interval fires at once instead of
  // waiting for the next boundary.
  EXPECT_EQ(tick_at(rig, 2, 9, 46, 0), once);
}

TEST(ForceBreak, StartsDimsEverythingAndEnds) {
  EngineRig rig = rig_with({trigger("brk", S::TimeOfDay{"09:10"}, A::ForceBreak{0})});
  rig->handle_focus_event(Scene("Editor", 101, 10, {0, 0, 500, 500}).event());
  // Called for its effect: it hands over the recorded calls and empties the list, so the next
  // check sees just what the break caused.
  rig.calls();
  testing::LogCapture log;
  EXPECT_EQ(tick_at(rig, 2, 9, 10, 0), Events{TickEvent::force_break_start(0)});
  // No target means no bright window, so every display is dimmed whole.
  EXPECT_EQ(rig.calls(), Calls{"retarget(none animate=true)"});
  EXPECT_TRUE(log.contains("automation: force break started (0 min)"));
  EXPECT_TRUE(rig->state().force_break);
  EXPECT_EQ(tick_at(rig, 2, 9, 10, 59), Events{});  // 0 minutes lasts one minute
  // The break ends at exactly 09:11:00, since an instant equal to the end already counts as
  // reached.
  EXPECT_EQ(tick_at(rig, 2, 9, 11, 0), Events{TickEvent::force_break_end()});
  // The end brings back the target of the window focused before the break, without a new focus
  // event.
  EXPECT_EQ(rig.calls(), Calls{"retarget(wid=101 rects=1 anchors=[1:101] animate=true)"});
  EXPECT_FALSE(rig->state().force_break);
  EXPECT_TRUE(log.contains("automation: force break ended"));
}

TEST(ForceBreak, WhileDimmingIsOff) {
  EngineRig rig = rig_with({});
  rig->handle_focus_event(Scene("Editor", 101, 10, {0, 0, 500, 500}).event());
  rig->set_enabled(false);
  rig.calls();
  // Fired directly, because the rig has no triggers; the tick further down then does nothing but
  // end the break.
  EXPECT_EQ(rig->fire_trigger_action({A::ForceBreak{3}}), TickEvent::force_break_start(3));
  EXPECT_EQ(rig.calls(), Calls{"retarget(none animate=true)"});
  // The break shows the overlays without touching the switch, which is how its end can tell that
  // they have to go again.
  EXPECT_FALSE(rig->enabled());
  rig.clock->advance(minutes(3));
  EXPECT_EQ(rig->tick_time_triggers(), Events{TickEvent::force_break_end()});
  // Dimming is still off, so the end hides the overlays instead of returning to the Editor window.
  EXPECT_EQ(rig.calls(), Calls{"hide_all(false)"});
}

TEST(ForceBreak, ExpiryIsReportedBeforeANewBreak) {
  EngineRig rig = rig_with({trigger("brk", S::Interval{60}, A::ForceBreak{5})});
  // This break starts at 09:00 and runs to 10:00, the same minute in which the interval of 60
  // reaches its first period. Both fall due in one tick.
  rig->fire_trigger_action({A::ForceBreak{60}});
  EXPECT_EQ(tick_at(rig, 2, 10, 0, 0), (Events{TickEvent::force_break_end(), TickEvent::force_break_start(5)}));
  // The new break runs to 10:05. Had the old one been ended after the trigger, the new end time
  // would have been lost.
  EXPECT_TRUE(rig->force_break_running());
}

TEST(ForceBreak, SecondBreakMovesTheEnd) {
  EngineRig rig = rig_with({});
  rig->fire_trigger_action({A::ForceBreak{5}});
  rig.clock->advance(minutes(4));
  // Started at 09:04, it moves the end from 09:05 to 09:09. The tick at 09:08 therefore reports
  // nothing and the one at 09:09 ends the break. Only one end is reported for the two starts.
  rig->fire_trigger_action({A::ForceBreak{5}});
  rig.clock->advance(minutes(4));
  EXPECT_EQ(rig->tick_time_triggers(), Events{});
  rig.clock->advance(minutes(1));
  EXPECT_EQ(rig->tick_time_triggers(), Events{TickEvent::force_break_end()});
}

TEST(ForceBreak, HugeLengthSaturates) {
  EngineRig rig = rig_with({});
  rig->fire_trigger_action({A::ForceBreak{0xFFFFFFFFu}});
  ASSERT_TRUE(rig->force_break_end());
  // An overflow would put the end in the past, and the next tick would stop the break at once.
  EXPECT_GT(*rig->force_break_end(), rig.clock->instant());
  // A year is 525,600 minutes, a small part of the more than four billion asked for.
  rig.clock->advance(std::chrono::hours(24 * 365));
  EXPECT_EQ(rig->tick_time_triggers(), Events{});
  EXPECT_TRUE(rig->state().force_break);
}

TEST(ForceBreak, MorningOffEndsItWithoutAnEndReport) {
  std::vector<config::AutomationTrigger> morning;
  for (const auto& t : config::preset_triggers())
    if (t.id == "preset-morning-off") morning.push_back(t);
  // If the preset's id changed, the list would be empty and the checks below would fail for a
  // reason hard to see; this stops the test first.
  ASSERT_EQ(morning.size(), 1u);
  EngineRig rig = rig_with(morning);
  rig.clock->set_local(2026, 3, 3, 6, 0, 0);
  // Runs from 06:00 to 08:00, so at 07:00:10 its time is not up and the tick's own expiry step
  // leaves it alone.
  rig->fire_trigger_action({A::ForceBreak{120}});
  testing::LogCapture log;
  // The preset switches dimming off, which ends the break inside set_enabled(). The end report is
  // added by the expiry step alone, so the tick returns nothing.
  EXPECT_EQ(tick_at(rig, 3, 7, 0, 10), Events{});
  EXPECT_FALSE(rig->force_break_running());
  EXPECT_FALSE(rig->enabled());
  EXPECT_TRUE(log.contains("automation: force break ended"));
}

TEST(TriggerActions, EachAction) {
  auto cfg = testing::engine_settings();
  EngineRig rig(cfg, {testing::display("1", 0, 0, 2000, 1200, true)});
  testing::LogCapture log;
  EXPECT_EQ(rig->fire_trigger_action({A::SetIntensity{250}}), std::nullopt);
  // 250 is stored as 100. A value set while running is capped in the engine itself, unlike one
  // taken from a profile at construction.
  EXPECT_EQ(rig->intensity(), 100);
  EXPECT_EQ(rig->fire_trigger_action({A::SetEnabled{false}}), std::nullopt);
  EXPECT_FALSE(rig->enabled());
  // An unknown profile yields a warning and no report, and leaves dimming off.
  EXPECT_EQ(rig->fire_trigger_action({A::ActivateProfile{"gone"}}), std::nullopt);
  EXPECT_EQ(log.messages(log::Level::Warn), Calls{"automation trigger: unknown profile: gone"});
  EXPECT_FALSE(rig->enabled());
  EXPECT_EQ(rig->fire_trigger_action({A::ActivateProfile{"standard"}}), std::nullopt);
  // Activating a known profile switches dimming on again, even if it was the active one all along.
  EXPECT_TRUE(rig->enabled());
  EXPECT_EQ(rig->fire_trigger_action({A::RemindBreak{}}), TickEvent::rest_break_remind());
}

config::AppConfig appearance_settings(bool follow, std::vector<config::AutomationTrigger> triggers) {
  auto cfg = with_triggers(std::move(triggers));
  cfg.general.follow_system_appearance = follow;
  // Both dark profiles have intensity 60, so the active id is what shows that the first one in the
  // list was chosen.
  for (std::string id : {"night", "night-2"}) {
    // A copy, not a reference, because push_back() below may move the elements of the vector.
    config::Profile p = cfg.profiles[0];
    p.id = id;
    p.intensity = 60;
    p.appearance = config::ProfileAppearance::Dark;
    cfg.profiles.push_back(p);
  }
  return cfg;
}

TEST(SystemAppearance, TriggersOrFollowingTheSystem) {
  struct Case {
    std::string name;
    bool follow;
    std::vector<config::AutomationTrigger> triggers;
    bool dark;
    std::string want_active;
    std::uint8_t want_intensity;
  };
  const std::vector<Case> cases = {
      {"follow: first dark profile", true, {}, true, "night", 60},
      {"follow off", false, {}, true, "standard", 40},
      {"follow: no light profile", true, {}, false, "standard", 40},
      {"a trigger wins over following",
       true,
       {trigger("t", S::Appearance{true}, A::SetIntensity{25})},
       true,
       "standard",
       25},
      {"a disabled trigger is ignored",
       true,
       {trigger("t", S::Appearance{true}, A::SetIntensity{25}, false)},
       true,
       "night",
       60},
      {"a trigger for the other appearance",
       true,
       {trigger("t", S::Appearance{false}, A::SetIntensity{25})},
       true,
       "night",
       60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new engine for each case, since an appearance event can change the active profile and the
    // intensity.
    EngineRig rig(appearance_settings(c.follow, c.triggers));
    rig->on_system_appearance(c.dark);
    EXPECT_EQ(rig->settings().active_profile_id, c.want_active);
    EXPECT_EQ(rig->intensity(), c.want_intensity);
  }
  // Already active: nothing happens.
  EngineRig rig(appearance_settings(true, {}));
  rig->on_system_appearance(true);
  rig.calls();
  rig->on_system_appearance(true);
  // "night" is the first dark profile and already active, so the second event returns before
  // anything is sent to the driver.
  EXPECT_EQ(rig.calls(), Calls{});
}

}  // namespace
}  // namespace tessmar::core::engine
