// Each user command: its engine effect, the usage event tracked before it,
// the break events it emits and whether the settings are saved afterwards.
#include "platform/commands/handle_cmd.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/case_names.hpp"
#include "support/engine_fixture.hpp"
#include "support/log_capture.hpp"
#include "support/recording_app.hpp"

namespace tessmar::platform::commands {
namespace {

using core::config::AppConfig;
using core::config::AutomationTrigger;
using core::config::TriggerAction;
using core::config::TriggerSource;
using core::engine::DimEngine;

// Extends the rig's base settings, whose active profile is "standard", with what the cases need: a
// second profile to switch to and a display "2" stored as disabled. Display "9" is left out on
// purpose of this list, because one case toggles a display that has no stored settings.
AppConfig two_profiles() {
  auto cfg = testing::engine_settings();
  core::config::Profile focus;
  focus.id = "focus";
  focus.name = "Focus";
  focus.intensity = 70;
  cfg.profiles.push_back(focus);
  core::config::DisplayConfig off;
  off.display_id = "2";
  off.enabled = false;
  cfg.displays.push_back(off);
  return cfg;
}

// Builds a time-of-day trigger that is due as soon as the engine ticks, so a single tick command
// is enough to run its action.
AutomationTrigger at_nine(std::string id, TriggerAction action) {
  // The rig's clock reads 09:00.
  return AutomationTrigger{std::move(id), "t", true, TriggerSource{TriggerSource::TimeOfDay{"09:00"}},
                           std::move(action)};
}

// One row of the command table: the command, an optional preparation of the engine, and all that
// is expected afterwards.
struct Case {
  std::string name;
  UserCmd cmd;
  std::function<void(DimEngine&)> before;  // may be empty
  // Each entry is the event's name, followed by a space and its properties as JSON when it has
  // some. An empty list means that the command must track nothing, as for a tick.
  std::vector<std::string> tracked;
  std::vector<std::string> app_calls;  // emits and framework requests
  bool save;
  std::function<void(DimEngine&)> check;
  // The one warning expected; when empty, the command must log no warning at all.
  std::string warning = {};
};

// Holds at least one row for every kind of UserCmd. Nothing forces a new kind to appear here, so
// its row has to be added by hand.
std::vector<Case> cases() {
  return {
      {"Toggle", UserCmd::toggle(), {}, {"dim_toggle"}, {}, false, [](DimEngine& e) { EXPECT_FALSE(e.enabled()); }},
      {"SetEnabledOff",
       UserCmd::set_enabled(false),
       {},
       {R"(dim_set_enabled {"enabled":false})"},
       {},
       false,
       [](DimEngine& e) { EXPECT_FALSE(e.enabled()); }},
      {"SetIntensity255IsCapped",
       UserCmd::set_intensity(255),
       {},
       {R"(dim_intensity {"intensity":255})"},
       {},
       false,
       [](DimEngine& e) { EXPECT_EQ(e.intensity(), 100); }},
      {"AdjustDownToZeroSwitchesOff",
       UserCmd::adjust_intensity(-5),
       [](DimEngine& e) { e.set_intensity(3); },
       {R"(dim_intensity_delta {"delta":-5})"},
       {},
       false,
       [](DimEngine& e) { EXPECT_FALSE(e.enabled()); }},
      {"AdjustUpIsClampedAt100",
       UserCmd::adjust_intensity(5),
       [](DimEngine& e) { e.set_intensity(98); },
       {R"(dim_intensity_delta {"delta":5})"},
       {},
       false,
       [](DimEngine& e) { EXPECT_EQ(e.intensity(), 100); }},
      {"ActivateProfile",
       UserCmd::activate_profile("focus"),
       {},
       {R"(profile_activated {"profile":"focus"})"},
       {},
       true,
       [](DimEngine& e) { EXPECT_EQ(e.settings().active_profile_id, "focus"); }},
      {"ActivateUnknownProfileStillSaves",
       UserCmd::activate_profile("nope"),
       {},
       {R"(profile_activated {"profile":"nope"})"},
       {},
       true,
       [](DimEngine& e) { EXPECT_EQ(e.settings().active_profile_id, "standard"); },
       "activate profile failed: unknown profile: nope"},
      {"ActivateProfileByName",
       UserCmd::activate_profile_by_name("FOCUS"),
       {},
       {R"(profile_activated {"profile":"FOCUS"})"},
       {},
       true,
       [](DimEngine& e) { EXPECT_EQ(e.settings().active_profile_id, "focus"); }},
      {"ActivateUnknownNameStillSaves",
       UserCmd::activate_profile_by_name("Zen"),
       {},
       {R"(profile_activated {"profile":"Zen"})"},
       {},
       true,
       [](DimEngine& e) { EXPECT_EQ(e.settings().active_profile_id, "standard"); },
       "activate profile by name failed: unknown profile name: Zen"},
      {"ToggleDisplayWithoutStoredSettingsDisables",
       UserCmd::toggle_display("9"),
       {},
       {},
       {},
       true,
       [](DimEngine& e) {
         // The assertion leaves the lambda when the entry is missing, so the next line never
         // dereferences a null pointer.
         ASSERT_NE(e.settings().display_config("9"), nullptr);
         EXPECT_FALSE(e.settings().display_config("9")->enabled);
       }},
      {"ToggleDisplayFlipsStoredSettings",
       UserCmd::toggle_display("2"),
       {},
       {},
       {},
       true,
       [](DimEngine& e) { EXPECT_TRUE(e.settings().display_config("2")->enabled); }},
      {"TempReveal",
       UserCmd::temp_reveal(true),
       {},
       {R"(dim_reveal {"pressed":true})"},
       {},
       false,
       [](DimEngine& e) { EXPECT_TRUE(e.temp_reveal()); }},
      {"SystemAppearanceRunsItsTriggers",
       UserCmd::system_appearance(true),
       {},
       {},
       {},
       true,
       [](DimEngine& e) { EXPECT_EQ(e.intensity(), 65); }},
      {"TickEmitsBreakEventsInOrderAndSavesNothing",
       UserCmd::tick(),
       {},
       {},
       {"emit rest-break-remind", "emit force-break-start 5"},
       false,
       [](DimEngine& e) { EXPECT_TRUE(e.force_break_running()); }},
      {"EndForceBreakWithoutBreakEmitsNothing", UserCmd::end_force_break(), {}, {}, {}, true, {}},
      {"EndForceBreakWhileOneRuns",
       UserCmd::end_force_break(),
       [](DimEngine& e) { e.fire_trigger_action(TriggerAction{TriggerAction::ForceBreak{10}}); },
       {},
       {"emit force-break-end"},
       true,
       [](DimEngine& e) { EXPECT_FALSE(e.force_break_running()); }},
      {"ShowMain", UserCmd::show_main(), {}, {}, {"policy regular", "show main"}, false, {}},
      {"Quit", UserCmd::quit(), {}, {}, {"exit 0"}, false, {}},
  };
}

// Keeps no state of its own: each case builds a new engine and shell in the test body, so the rows
// cannot affect one another.
class HandleCmd : public ::testing::TestWithParam<Case> {};

TEST_P(HandleCmd, EffectEventAndSave) {
  const Case& c = GetParam();
  auto cfg = two_profiles();
  // Every row runs with the same three triggers, but only the tick and the appearance command set
  // them off. The reminder stands before the forced break, and the tick row expects their events
  // in that order. The appearance trigger sets 65, a value that no other row uses, so reading it
  // back shows that this trigger ran.
  cfg.triggers = {
      at_nine("remind", TriggerAction{TriggerAction::RemindBreak{}}),
      at_nine("break", TriggerAction{TriggerAction::ForceBreak{5}}),
      AutomationTrigger{"dark", "d", true, TriggerSource{TriggerSource::Appearance{true}},
                        TriggerAction{TriggerAction::SetIntensity{65}}},
  };
  testing::EngineRig rig(cfg);
  // Runs before the recording shell and the log capture exist, so what it does cannot show up
  // among the expected calls or warnings. The check is needed because calling an empty
  // std::function throws.
  if (c.before) c.before(*rig);
  testing::RecordingApp app;
  // Keeps the warnings that some rows provoke out of the test output; the capture below still
  // receives them.
  log::set_stdout_enabled(false);
  testing::LogCapture logs;

  EXPECT_EQ(handle_cmd(*rig, app, c.cmd), c.save);

  // Compared as whole lists, so an additional, missing or reordered event fails the case as well.
  EXPECT_EQ(app.recorded_tracker().events(), c.tracked);
  EXPECT_EQ(app.calls(), c.app_calls);  // handle_cmd itself never saves
  // Looks at the engine after the command; rows whose effect shows only in the shell's calls leave
  // it empty.
  if (c.check) c.check(*rig);
  const auto warnings = logs.messages(log::Level::Warn);
  if (c.warning.empty()) {
    EXPECT_TRUE(warnings.empty());
  } else {
    // Exactly one warning may appear, and the second comparison shows that it was written under
    // the target of handle_cmd.
    EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
    EXPECT_EQ(logs.messages_of(kLogTarget), std::vector<std::string>{c.warning});
  }
}

// The case names become part of the test names, and googletest requires these to be unique within
// the suite.
INSTANTIATE_TEST_SUITE_P(EveryCommand, HandleCmd, ::testing::ValuesIn(cases()), testing::by_name);

// A tick writes the store only when its triggers changed the settings: the
// tick comes every 30 s, and most fire nothing or nothing stored.
struct TickCase {
  std::string name;
  std::vector<AutomationTrigger> triggers;
  bool save;
  // The id of the profile that must be active after the tick, which shows that the answer agrees
  // with what really happened to the settings.
  std::string active_profile;
};

// Separate from the command table because here each case brings its own triggers instead of
// sharing a fixed set.
class Tick : public ::testing::TestWithParam<TickCase> {};

TEST_P(Tick, SavesOnlyWhatItsTriggersChanged) {
  const TickCase& c = GetParam();
  auto cfg = two_profiles();
  cfg.triggers = c.triggers;
  testing::EngineRig rig(cfg);
  testing::RecordingApp app;
  EXPECT_EQ(handle_cmd(*rig, app, UserCmd::tick()), c.save);
  EXPECT_EQ(rig->settings().active_profile_id, c.active_profile);
}

// The reminder case matters most: a trigger fires and yields an event, yet the settings equal the
// copy taken before, so the answer is false. The profile switch changes the active id from
// "standard" to "focus", the comparison finds a difference and the answer is true.
INSTANTIATE_TEST_SUITE_P(Triggers, Tick,
                         ::testing::Values(TickCase{"NoneFires", {}, false, "standard"},
                                           TickCase{"ABreakReminderFires",
                                                    {at_nine("remind", TriggerAction{TriggerAction::RemindBreak{}})},
                                                    false,
                                                    "standard"},
                                           TickCase{"AProfileSwitchFires",
                                                    {at_nine("focus",
                                                             TriggerAction{TriggerAction::ActivateProfile{"focus"}})},
                                                    true,
                                                    "focus"}),
                         testing::by_name);

// The usage event is tracked before the engine runs: a tracker that looks at
// the engine sees the state from before the command.
TEST(HandleCmdOrder, TracksBeforeTheEngineOperation) {
  testing::EngineRig rig;
  // A tracker that notes the engine's intensity at the moment of each event. Its engine pointer
  // starts as null and must be set before the first command is run.
  struct Peek final : infra::analytics::Tracker {
    DimEngine* engine = nullptr;
    std::vector<int> seen;
    void track(std::string_view, std::optional<nlohmann::json>) override { seen.push_back(engine->intensity()); }
  };
  // A shell that ignores every request and only hands out the peeking tracker, which it owns.
  struct App final : AppHandle {
    Peek peek;
    void emit(std::string_view, std::string_view) override {}
    void save_config(const AppConfig&) override {}
    void set_activation_policy(ActivationPolicy) override {}
    void show_main_window() override {}
    void exit(int) override {}
    infra::analytics::Tracker& tracker() override { return peek; }
  } app;
  // The rig is declared before the shell and so outlives it, which keeps this pointer valid for as
  // long as the tracker exists.
  app.peek.engine = &*rig;
  handle_cmd(*rig, app, UserCmd::set_intensity(80));
  handle_cmd(*rig, app, UserCmd::adjust_intensity(-10));
  // The rig starts at 40, which the first event sees before 80 is set; the second sees 80 before
  // the step of -10 leaves 70. Tracking after the engine call would have recorded 80 and 70
  // instead.
  EXPECT_EQ(app.peek.seen, (std::vector<int>{40, 80}));
  EXPECT_EQ(rig->intensity(), 70);
}

}  // namespace
}  // namespace tessmar::platform::commands
