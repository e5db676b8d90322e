// Settings edits through the engine: what each edit changes in the settings,
// what it asks of the overlays, the outcome it reports, and that a failed edit
// changes nothing at all.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "core/engine/dim_engine.hpp"
#include "core/json/json.hpp"
#include "core/ops/config_op.hpp"
#include "core/ops/op_outcome.hpp"
#include "support/engine_fixture.hpp"

namespace tessmar::core::engine {
namespace {

using config::AppConfig;
using S = config::TriggerSource;
using A = config::TriggerAction;
using H = config::HotkeyAction;

// Sends settings edits through DimEngine::apply_op, most of them written as JSON text that op()
// reads, the rest as typed values. base_settings() is the common start, adjusted by a case's setup
// and loaded into EditRig, whose overlays are hidden, or ShownRig, whose overlays show a window
// and so also get retargets. Calls are compared in order: the intensity, the fade length, the
// reconcile and a last retarget, as far as the edit needs them. New ids cannot be known
// beforehand, so the expected settings are built after the edit with the ids taken from its
// outcome.
ops::ConfigOp op(std::string_view text) {
  auto tree = json::parse(text);
  EXPECT_TRUE(tree.has_value()) << text;
  auto r = json::read<ops::ConfigOp>(*tree);
  EXPECT_TRUE(r.has_value()) << text << ": " << (r ? "" : r.error());
  // An EXPECT notes the failure and goes on, so a value has to be returned here in either case.
  return r ? *r : ops::ConfigOp{};
}

// Two profiles ("standard" active, "work"), a rule, a display that names
// "work", the default bindings and three triggers, one activating "work".
AppConfig base_settings() {
  AppConfig cfg = testing::engine_settings();
  config::Profile work;
  work.id = "work";
  work.name = "Work";
  work.intensity = 70;
  work.color = {10, 20, 30};
  work.animation = {false, 300};
  cfg.profiles.push_back(work);
  cfg.rules = {{"r1", "Mail", config::RuleType::DimExempt, true}};
  // Gives the deletion of "work" a display entry to clean up. The d1 display has no entry and
  // still counts as enabled.
  cfg.displays = {{"d2", true, std::nullopt, std::nullopt, "work"}};
  // The defaults begin with the Toggle binding on Control+Alt+Super+H and are two in number. The
  // tables below rely on both facts: they address [0] as Toggle and [2] as the first binding that
  // a setup appends.
  cfg.hotkeys = AppConfig::default_hotkeys();
  // The order matters, because the tables address triggers by position: [0] is t-night, and
  // begin() + 1 is t-work, the one that goes when "work" is deleted.
  cfg.triggers = {
      {"t-night", "Night", true, S{S::TimeOfDay{"22:00"}}, A{A::SetEnabled{true}}},
      {"t-work", "Work time", true, S{S::Interval{20}}, A{A::ActivateProfile{"work"}}},
      {"t-break", "Break", true, S{S::Interval{60}}, A{A::ForceBreak{5}}},
  };
  return cfg;
}

// The displays stand side by side: d2 begins at x=1512, where d1 ends.
std::vector<displays::DisplayInfo> screens() {
  return {testing::display("d1", 0, 0, 1512, 982, true), testing::display("d2", 1512, 0, 1920, 1080)};
}

// An engine over two connected displays, overlays hidden (no focus event yet),
// with the driver record cleared.
struct EditRig : testing::EngineRig {
  explicit EditRig(AppConfig cfg = base_settings()) : EngineRig(std::move(cfg), screens()) {}
};

// The same with the overlays showing a focused window (on display d1).
struct ShownRig : EditRig {
  explicit ShownRig(AppConfig cfg = base_settings()) : EditRig(std::move(cfg)) {
    // The window spans x from 100 to 900 and y from 100 to 700, so it lies wholly on d1. That is
    // why later retargets carry the single anchor d1:101.
    engine->handle_focus_event(FocusEvent::focused(testing::focused_window("Safari", 101, 11, {100, 100, 800, 600})));
    // Drops the retarget made by this focus event, so a test sees the calls of its edit alone.
    record->clear();
  }
};

// ---- a failed edit changes nothing ------------------------------------------------

struct FailCase {
  std::string name;
  std::string op;
  std::string error;
  // Changes the base settings before the engine gets them. It is empty for most cases, so the loop
  // tests it before calling.
  std::function<void(AppConfig&)> setup = nullptr;
};

// The rows fix both the message and the order of the checks. For example, update_trigger with
// interval 0 and an unknown id reports the interval, and "Work" does not find "work", since ids
// are compared exactly.
TEST(ApplyOp, AFailedEditChangesNothing) {
  const std::vector<FailCase> cases = {
      {"update_profile blank name",
       R"({"update_profile":{"profile":{"id":"work","name":" \t\u3000","intensity":1,"color":[0,0,0],"animation":[true,1],"focus_mode":"WholeApp"}}})",
       "profile name must not be empty"},
      {"update_profile unknown id",
       R"({"update_profile":{"profile":{"id":"Work","name":"W","intensity":1,"color":[0,0,0],"animation":[true,1],"focus_mode":"WholeApp"}}})",
       "unknown profile: Work"},
      {"duplicate_profile unknown id", R"({"duplicate_profile":{"id":"nope","name":"Copy"}})", "unknown profile: nope"},
      {"delete_profile active", R"({"delete_profile":{"id":"standard"}})",
       "cannot delete the active profile; activate another profile first"},
      {"delete_profile unknown among two", R"({"delete_profile":{"id":"nope"}})", "unknown profile: nope"},
      {"delete_profile the only one, not active", R"({"delete_profile":{"id":"standard"}})",
       "cannot delete the last profile",
       [](AppConfig& c) {
         // Leaves "standard" alone in the list while the active id points elsewhere. The check for
         // the active profile then does not apply, and the refusal comes from the check for the
         // last one.
         c.profiles.pop_back();
         c.active_profile_id = "gone";
       }},
      {"delete_profile of every profile sharing one id", R"({"delete_profile":{"id":"work"}})",
       "cannot delete the last profile",
       [](AppConfig& c) {
         // Both profiles now have the id "work" and deletion removes all that match, so two
         // profiles in the list would shrink to none. The check has to consider what would be
         // left, not the length of the list.
         c.profiles[0].id = "work";
         c.active_profile_id = "gone";
       }},
      {"move_profile unknown", R"({"move_profile":{"id":"nope","direction":1}})", "unknown profile: nope"},
      {"move_profile first up", R"({"move_profile":{"id":"standard","direction":-3}})",
       "profile already at the boundary"},
      {"move_profile last down", R"({"move_profile":{"id":"work","direction":1}})", "profile already at the boundary"},
      {"create_trigger blank name",
       R"({"create_trigger":{"trigger":{"id":"","name":"  ","trigger":{"Interval":{"every_min":5}},"action":"RemindBreak"}}})",
       "trigger name must not be empty"},
      {"create_trigger bad time",
       R"({"create_trigger":{"trigger":{"id":"","name":"x","trigger":{"TimeOfDay":{"time":"7:00"}},"action":"RemindBreak"}}})",
       "invalid time of day: 7:00"},
      {"create_trigger unknown profile",
       R"({"create_trigger":{"trigger":{"id":"","name":"x","trigger":{"Interval":{"every_min":5}},"action":{"ActivateProfile":{"profile_id":"nope"}}}}})",
       "unknown profile: nope"},
      {"update_trigger invalid before unknown",
       R"({"update_trigger":{"trigger":{"id":"zz","name":"x","trigger":{"Interval":{"every_min":0}},"action":"RemindBreak"}}})",
       "invalid interval: 0"},
      {"update_trigger unknown",
       R"({"update_trigger":{"trigger":{"id":"zz","name":"x","trigger":{"Interval":{"every_min":5}},"action":{"ForceBreak":{"duration_min":120}}}}})",
       "unknown trigger: zz"},
      {"update_trigger bad break",
       R"({"update_trigger":{"trigger":{"id":"t-break","name":"x","trigger":{"Interval":{"every_min":5}},"action":{"ForceBreak":{"duration_min":121}}}}})",
       "invalid force-break duration: 121"},
      {"delete_trigger unknown", R"({"delete_trigger":{"id":"T-night"}})", "unknown trigger: T-night"},
      {"seed_preset_triggers all present", R"("seed_preset_triggers")", "PRESETS_ALREADY_SEEDED",
       [](AppConfig& c) { c.triggers = config::preset_triggers(); }},
      {"create_rule blank", R"({"create_rule":{"process_name":" \n ","rule_type":"DimExempt"}})",
       "process name must not be empty"},
      {"update_rule blank",
       R"({"update_rule":{"rule":{"id":"r1","process_name":"","rule_type":"DimExempt","enabled":true}}})",
       "process name must not be empty"},
      {"update_rule unknown",
       R"({"update_rule":{"rule":{"id":"r9","process_name":"X","rule_type":"DimExempt","enabled":true}}})",
       "unknown rule: r9"},
      {"set_rule_enabled unknown", R"({"set_rule_enabled":{"id":"R1","enabled":false}})", "unknown rule: R1"},
      {"update_hotkey conflict, case folded",
       R"({"update_hotkey":{"binding":{"action":"IntensityUp","accelerator":"control+alt+super+h","enabled":true}}})",
       "accelerator conflicts with another binding: Toggle"},
      {"update_hotkey conflict between two profiles",
       R"({"update_hotkey":{"binding":{"action":{"ActivateProfile":"work"},"accelerator":"Alt+1","enabled":true}}})",
       "accelerator conflicts with another binding: ActivateProfile(\"standard\")",
       [](AppConfig& c) {
         // Bindings that activate different profiles are different actions, so they may not share
         // an accelerator. "ALT+1" and "Alt+1" are equal once case is folded, and the message
         // names the binding that is already there.
         c.hotkeys.push_back({H{H::ActivateProfile{"standard"}}, "ALT+1", true});
       }},
      {"update_hotkey on the reveal modifier",
       R"({"update_hotkey":{"binding":{"action":"IntensityDown","accelerator":"control+SHIFT","enabled":true}}})",
       "accelerator conflicts with the hold-to-reveal modifier",
       [](AppConfig& c) { c.general.reveal_modifier = "Ctrl+Shift"; }},
      {"update_hotkey with a function key past F24",
       R"({"update_hotkey":{"binding":{"action":"IntensityUp","accelerator":"Control+F99999999999","enabled":true}}})",
       "the shortcut 'Control+F99999999999' has an unknown key 'F99999999999' (function keys are F1 to F24)"},
      {"update_hotkey with F0",
       R"({"update_hotkey":{"binding":{"action":"IntensityUp","accelerator":"Alt+F0","enabled":true}}})",
       "the shortcut 'Alt+F0' has an unknown key 'F0' (function keys are F1 to F24)"},
      {"update_general reveal modifier taken",
       R"({"update_general":{"general":{"autostart":false,"no_focus_strategy":"Pause","reveal_modifier":"Ctrl+Alt","language":"en"}}})",
       "reveal modifier conflicts with hotkey binding: IntensityDown",
       [](AppConfig& c) {
         // Both bindings sit on the modifier asked for, since Control and Ctrl mean the same key
         // here. The disabled IntensityUp comes first and is passed over, so the error names the
         // enabled IntensityDown.
         c.hotkeys.push_back({H{H::IntensityUp{}}, "Control+Alt", false});
         c.hotkeys.push_back({H{H::IntensityDown{}}, "Control+Alt", true});
       }},
      {"import without profiles",
       R"({"import_config":{"imported":{"profiles":[],"active_profile_id":"a","rules":[],"displays":[],"hotkeys":[],"general":{"autostart":true,"no_focus_strategy":"Pause","language":"fr"}}}})",
       "IMPORT_NO_PROFILES"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppConfig cfg = base_settings();
    if (c.setup) c.setup(cfg);
    // The overlays are showing, so a step that ran in spite of the failure would appear in the
    // record, including a retarget.
    ShownRig rig(cfg);
    rig->set_intensity(55);
    rig.calls();
    // Settings and state are kept as text, which later changes in the engine cannot reach, and
    // which covers each field that is written out.
    const std::string settings_before = json::to_text(rig->settings());
    const std::string state_before = to_json_text(rig->state());

    auto r = rig->apply_op(op(c.op));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(json::to_text(rig->settings()), settings_before);
    EXPECT_EQ(to_json_text(rig->state()), state_before);
    // apply_op returns on the error before it gets to the intensity or the common tail, so the
    // driver hears nothing.
    EXPECT_EQ(rig.calls(), std::vector<std::string>{});
  }
}

// ---- what each edit does ------------------------------------------------------------

constexpr const char* kReconcileBoth = "reconcile_displays([d1,d2])";

struct SuccessCase {
  std::string name;
  std::string op;
  // Turns the settings before the edit into the expected ones; may read the outcome for new ids.
  std::function<void(AppConfig&, const ops::OpOutcome&)> change;
  // What the common tail does while the overlays are hidden: it reconciles the displays and sends
  // no retarget. Rows that expect anything else say so.
  std::vector<std::string> calls = {kReconcileBoth};
  bool hotkeys_changed = false;
  bool general_changed = false;
  std::function<void(AppConfig&)> setup = nullptr;
};

// Asks for at least one character after the prefix, so "profile-" alone does not pass as an id.
bool has_prefix(std::string_view id, std::string_view prefix) {
  return id.size() > prefix.size() && id.substr(0, prefix.size()) == prefix;
}

TEST(ApplyOp, EveryOperationChangesItsSectionAndReports) {
  const std::vector<SuccessCase> cases = {
      {"create_profile from the standard template, blank name", R"({"create_profile":{"name":"   "}})",
       [](AppConfig& c, const ops::OpOutcome& o) {
         // An ASSERT inside a lambda leaves the lambda and not the test. It keeps the lines after
         // it from reading an empty outcome, and the loop then goes on to its own comparisons.
         ASSERT_TRUE(o.profile);
         EXPECT_TRUE(has_prefix(o.profile->id, "profile-")) << o.profile->id;
         // A blank name falls back to the template's, so apart from the generated id the new
         // profile equals the template.
         auto p = config::Profile::defaults();
         p.id = o.profile->id;
         EXPECT_EQ(*o.profile, p);
         c.profiles.push_back(p);
       }},
      {"create_profile eye care, name kept with its spaces",
       R"({"create_profile":{"template":"eye_care","name":" Night "}})",
       [](AppConfig& c, const ops::OpOutcome& o) {
         ASSERT_TRUE(o.profile);
         auto p = config::profile_from_template(config::ProfileTemplate::EyeCare);
         p.id = o.profile->id;
         // White space counts for the test whether a name is blank, but a name that passes is
         // stored as sent, spaces included.
         p.name = " Night ";
         EXPECT_EQ(*o.profile, p);
         c.profiles.push_back(p);
       }},
      {"update_profile of the active one sets its intensity and fade",
       R"({"update_profile":{"profile":{"id":"standard","name":"Calm","intensity":60,"color":[1,1,1],"animation":{"enabled":true,"duration_ms":250},"focus_mode":"WholeApp"}}})",
       [](AppConfig& c, const ops::OpOutcome&) {
         // The edited profile is the active one, so its values go straight to the driver:
         // intensity 60, then the fade of 250 ms as 0.25 seconds, then the reconcile.
         c.profiles[0].name = "Calm";
         c.profiles[0].intensity = 60;
         c.profiles[0].color = {1, 1, 1};
         c.profiles[0].animation = {true, 250};
         c.profiles[0].focus_mode = config::FocusMode::WholeApp;
       },
       {"set_intensity(60)", "set_animation_duration(0.25)", kReconcileBoth}},
      {"update_profile of another one",
       R"({"update_profile":{"profile":{"id":"work","name":"Focus","intensity":10,"color":[0,0,0],"animation":[true,5],"focus_mode":"SingleWindow"}}})",
       [](AppConfig& c, const ops::OpOutcome&) {
         // The animation is sent as the pair [true,5] here and as an object in the case before;
         // both forms are read. The last two values are what the fields missing from the JSON
         // become. As "work" is not active, neither its intensity nor its fade reaches the driver.
         c.profiles[1] = config::Profile{"work", "Focus",     10, {0, 0, 0}, {true, 5}, config::FocusMode::SingleWindow,
                                         1,      std::nullopt};
       }},
      {"duplicate_profile without a name", R"({"duplicate_profile":{"id":"work"}})",
       [](AppConfig& c, const ops::OpOutcome& o) {
         ASSERT_TRUE(o.profile);
         EXPECT_TRUE(has_prefix(o.profile->id, "profile-"));
         auto p = c.profiles[1];
         p.id = o.profile->id;
         // Without a name the copy gets the source's name, a space and this suffix. The other
         // fields are the source's, apart from the id.
         p.name = "Work 副本";
         EXPECT_EQ(*o.profile, p);
         c.profiles.push_back(p);
       }},
      {"duplicate_profile with a name", R"({"duplicate_profile":{"id":"standard","name":" Mine"}})",
       [](AppConfig& c, const ops::OpOutcome& o) {
         auto p = c.profiles[0];
         p.id = o.profile->id;
         p.name = " Mine";
         c.profiles.push_back(p);
       }},
      {"delete_profile clears displays and drops its triggers", R"({"delete_profile":{"id":"work"}})",
       [](AppConfig& c, const ops::OpOutcome&) {
         c.profiles.pop_back();
         // The display's entry stays and only its reference to the profile is cleared, whereas a
         // trigger that activates the profile is removed altogether, as it would have nothing left
         // to do.
         c.displays[0].profile_id.reset();
         c.triggers.erase(c.triggers.begin() + 1);
       }},
      {"delete_profile removes every profile with the id",
       R"({"delete_profile":{"id":"work"}})",
       [](AppConfig& c, const ops::OpOutcome&) {
         // The setup adds a second "work", so the list is standard, work, work. Deleting by id
         // takes both copies, and "standard" alone remains.
         c.profiles.resize(1);
         c.displays[0].profile_id.reset();
         c.triggers.erase(c.triggers.begin() + 1);
       },
       {kReconcileBoth},
       false,
       false,
       [](AppConfig& c) { c.profiles.push_back(c.profiles[1]); }},
      {"move_profile up", R"({"move_profile":{"id":"work","direction":-1}})",
       [](AppConfig& c, const ops::OpOutcome&) { std::swap(c.profiles[0], c.profiles[1]); }},
      {"move_profile by a direction of 5 moves one place", R"({"move_profile":{"id":"standard","direction":5}})",
       [](AppConfig& c, const ops::OpOutcome&) { std::swap(c.profiles[0], c.profiles[1]); }},
      {"move_profile by 0 changes nothing but reconciles", R"({"move_profile":{"id":"work","direction":0}})",
       [](AppConfig&, const ops::OpOutcome&) {}},
      {"create_trigger gets a new id",
       R"({"create_trigger":{"trigger":{"id":"mine","name":"Tea","enabled":false,"trigger":{"TimeOfDay":{"time":"16:00"}},"action":{"SetIntensity":{"intensity":20}}}}})",
       [](AppConfig& c, const ops::OpOutcome& o) {
         // The outcome has no field for a trigger, so the new id is read from the end of the
         // returned settings. The id "mine" that was sent is not used.
         const auto& made = o.config.triggers.back();
         EXPECT_TRUE(has_prefix(made.id, "trigger-")) << made.id;
         c.triggers.push_back({made.id, "Tea", false, S{S::TimeOfDay{"16:00"}}, A{A::SetIntensity{20}}});
       }},
      {"update_trigger replaces it",
       R"({"update_trigger":{"trigger":{"id":"t-night","name":"Later","trigger":{"TimeOfDay":{"time":"23:59"}},"action":{"ActivateProfile":{"profile_id":"work"}}}}})",
       [](AppConfig& c, const ops::OpOutcome&) {
         // The JSON does not say whether the trigger is enabled, and a missing value reads as
         // true.
         c.triggers[0] = {"t-night", "Later", true, S{S::TimeOfDay{"23:59"}}, A{A::ActivateProfile{"work"}}};
       }},
      {"delete_trigger", R"({"delete_trigger":{"id":"t-night"}})",
       [](AppConfig& c, const ops::OpOutcome&) { c.triggers.erase(c.triggers.begin()); }},
      {"seed_preset_triggers appends the missing presets in order",
       R"({"seed_preset_triggers":null})",
       [](AppConfig& c, const ops::OpOutcome&) {
         // The setup has put in presets 3 and 1, in that order. Seeding leaves those where they
         // are and appends 0, 2 and 4 in the order of the preset list.
         auto presets = config::preset_triggers();
         c.triggers.push_back(presets[0]);
         c.triggers.push_back(presets[2]);
         c.triggers.push_back(presets[4]);
       },
       {kReconcileBoth},
       false,
       false,
       [](AppConfig& c) {
         auto presets = config::preset_triggers();
         presets[3].name = "My reminder";  // an existing preset id stays as it is
         c.triggers.push_back(presets[3]);
         c.triggers.push_back(presets[1]);
       }},
      {"create_rule trims the process name",
       R"({"create_rule":{"process_name":" \u00a0Safari ","rule_type":"PauseWhenFrontmost"}})",
       [](AppConfig& c, const ops::OpOutcome& o) {
         // The name was sent with a space and a no-break space (U+00A0) in front and a space
         // behind; trimming removes all three. A new rule starts out enabled.
         ASSERT_TRUE(o.rule);
         EXPECT_TRUE(has_prefix(o.rule->id, "rule-")) << o.rule->id;
         config::AppRule r{o.rule->id, "Safari", config::RuleType::PauseWhenFrontmost, true};
         EXPECT_EQ(*o.rule, r);
         c.rules.push_back(r);
       }},
      {"update_rule keeps the name as sent",
       R"({"update_rule":{"rule":{"id":"r1","process_name":" Mail ","rule_type":"PauseWhenFrontmost","enabled":false}}})",
       [](AppConfig& c, const ops::OpOutcome&) {
         // Updating differs from creating: the name is checked for being blank but stored
         // untrimmed, with both spaces.
         c.rules[0] = {"r1", " Mail ", config::RuleType::PauseWhenFrontmost, false};
       }},
      {"delete_rules ignores unknown ids", R"({"delete_rules":{"ids":["zz","r1","r1"]}})",
       [](AppConfig& c, const ops::OpOutcome&) { c.rules.clear(); }},
      {"delete_rules matching nothing still reconciles", R"({"delete_rules":{"ids":["zz"]}})",
       [](AppConfig&, const ops::OpOutcome&) {}},
      {"set_rule_enabled", R"({"set_rule_enabled":{"id":"r1","enabled":false}})",
       [](AppConfig& c, const ops::OpOutcome&) { c.rules[0].enabled = false; }},
      {"update_display appends a new one",
       R"({"update_display":{"config":{"display_id":"d1","enabled":false}}})",
       [](AppConfig& c, const ops::OpOutcome&) {
         // The new entry switches d1 off, so the reconcile lists d2 alone. Before, d1 had no entry
         // and was covered.
         c.displays.push_back({"d1", false, std::nullopt, std::nullopt, std::nullopt});
       },
       {"reconcile_displays([d2])"}},
      {"update_display replaces and stores an unknown profile as sent",
       R"({"update_display":{"config":{"display_id":"d2","enabled":true,"intensity_override":20,"profile_id":"nope"}}})",
       [](AppConfig& c, const ops::OpOutcome&) {
         // The profile id is not checked when a display is stored. The display stays in the
         // reconcile list although no profile "nope" exists.
         c.displays[0] = {"d2", true, 20, std::nullopt, "nope"};
       }},
      {"reset_display", R"({"reset_display":{"display_id":"d2"}})",
       [](AppConfig& c, const ops::OpOutcome&) { c.displays.clear(); }},
      {"reset_display without settings still reconciles", R"({"reset_display":{"display_id":"d1"}})",
       [](AppConfig&, const ops::OpOutcome&) {}},
      {"update_hotkey appends a new action",
       R"({"update_hotkey":{"binding":{"action":"IntensityUp","accelerator":"Control+Alt+Up","enabled":true}}})",
       [](AppConfig& c, const ops::OpOutcome&) {
         // Bindings are matched by action. IntensityUp has none yet, so this one goes to the end
         // of the list.
         c.hotkeys.push_back({H{H::IntensityUp{}}, "Control+Alt+Up", true});
       },
       {kReconcileBoth},
       true},
      {"update_hotkey same action, same accelerator",
       R"({"update_hotkey":{"binding":{"action":"Toggle","accelerator":"CONTROL+ALT+SUPER+H","enabled":true}}})",
       [](AppConfig& c, const ops::OpOutcome&) { c.hotkeys[0].accelerator = "CONTROL+ALT+SUPER+H"; },
       {kReconcileBoth},
       true},
      {"update_hotkey disabled binding on a taken accelerator",
       R"({"update_hotkey":{"binding":{"action":"IntensityUp","accelerator":"Control+Alt+Super+H","enabled":false}}})",
       [](AppConfig& c, const ops::OpOutcome&) {
         // Conflicts are looked for when the new binding is enabled. This one is disabled and may
         // share the Toggle binding's accelerator.
         c.hotkeys.push_back({H{H::IntensityUp{}}, "Control+Alt+Super+H", false});
       },
       {kReconcileBoth},
       true},
      {"update_hotkey accelerator differing by white space",
       R"({"update_hotkey":{"binding":{"action":"IntensityUp","accelerator":" Control+Alt+Super+H","enabled":true}}})",
       [](AppConfig& c, const ops::OpOutcome&) {
         // The comparison folds case but does not trim. The leading space makes this a different
         // accelerator, and it is stored with the space.
         c.hotkeys.push_back({H{H::IntensityUp{}}, " Control+Alt+Super+H", true});
       },
       {kReconcileBoth},
       true},
      {"update_hotkey disabled binding past F24",
       R"({"update_hotkey":{"binding":{"action":"IntensityUp","accelerator":"Control+F25","enabled":false}}})",
       [](AppConfig& c, const ops::OpOutcome&) {
         // The range F1 to F24 is checked for enabled bindings; the same kind of key in an enabled
         // one is refused in the table of failures.
         c.hotkeys.push_back({H{H::IntensityUp{}}, "Control+F25", false});
       },
       {kReconcileBoth},
       true},
      {"update_hotkey same profile replaces",
       R"({"update_hotkey":{"binding":{"action":{"ActivateProfile":"work"},"accelerator":"Alt+1","enabled":true}}})",
       [](AppConfig& c, const ops::OpOutcome&) { c.hotkeys[2].accelerator = "Alt+1"; },
       {kReconcileBoth},
       true,
       false,
       [](AppConfig& c) {
         // The new binding has the same action, so it does not conflict with this one but replaces
         // it in place. The stored spelling goes from "ALT+1" to "Alt+1", as sent.
         c.hotkeys.push_back({H{H::ActivateProfile{"work"}}, "ALT+1", true});
       }},
      {"update_hotkey on a key named in words, stored as sent",
       R"({"update_hotkey":{"binding":{"action":"IntensityUp","accelerator":"control+minus","enabled":true}}})",
       [](AppConfig& c, const ops::OpOutcome&) {
         c.hotkeys.push_back({H{H::IntensityUp{}}, "control+minus", true});
       },
       {kReconcileBoth},
       true},
      {"update_hotkey on a preset modifier that is not in force",
       R"({"update_hotkey":{"binding":{"action":"IntensityUp","accelerator":"Control+Shift","enabled":true}}})",
       [](AppConfig& c, const ops::OpOutcome&) {
         // The accelerator is only the modifiers Control and Shift. It is refused when those are
         // the reveal modifier, as the table of failures shows with "Ctrl+Shift", but the setup
         // here has "Custom" in force.
         c.hotkeys.push_back({H{H::IntensityUp{}}, "Control+Shift", true});
       },
       {kReconcileBoth},
       true,
       false,
       [](AppConfig& c) { c.general.reveal_modifier = "Custom"; }},
      {"update_hotkey on F24 alone",
       R"({"update_hotkey":{"binding":{"action":"IntensityDown","accelerator":"F24","enabled":true}}})",
       [](AppConfig& c, const ops::OpOutcome&) {
         // A function key needs no modifier, and 24 is the last number accepted.
         c.hotkeys.push_back({H{H::IntensityDown{}}, "F24", true});
       },
       {kReconcileBoth},
       true},
      {"reset_hotkeys brings back the defaults only",
       R"("reset_hotkeys")",
       [](AppConfig& c, const ops::OpOutcome&) { c.hotkeys = AppConfig::default_hotkeys(); },
       {kReconcileBoth},
       true,
       false,
       [](AppConfig& c) {
         // Takes out the Toggle default and adds a binding that is not a default, so the reset has
         // to do both: bring back what is missing and drop what was added.
         c.hotkeys.erase(c.hotkeys.begin());
         c.hotkeys.push_back({H{H::ActivateProfile{"work"}}, "Alt+1", true});
       }},
      {"update_general, a disabled binding does not block the modifier",
       R"({"update_general":{"general":{"autostart":true,"no_focus_strategy":"DimAll","reveal_modifier":"Ctrl+Alt","language":"ja","start_minimized":true}}})",
       [](AppConfig& c, const ops::OpOutcome&) {
         // Of the last three flags the JSON names start_minimized; the other two show what missing
         // flags read as. Hotkeys are not reported as changed, since the edit touches the general
         // section alone.
         c.general = config::GeneralConfig{true, config::NoFocusStrategy::DimAll, "Ctrl+Alt", "ja", false, true, true};
       },
       {kReconcileBoth},
       false,
       true,
       [](AppConfig& c) {
         // "control+alt" is the same combination as the new modifier "Ctrl+Alt". It would block
         // the edit if the binding were enabled.
         c.hotkeys.push_back({H{H::IntensityUp{}}, "control+alt", false});
       }},
      {"set_ui_theme touches no overlay",
       R"({"set_ui_theme":{"theme":""}})",
       [](AppConfig& c, const ops::OpOutcome&) { c.ui_theme.theme = ""; },
       {}},
      {"set_mcp touches no overlay",
       R"({"set_mcp":{"mcp":{"enabled":true,"port":9000,"token":"abc","allowedTools":[]}}})",
       [](AppConfig& c, const ops::OpOutcome&) {
         // This edit and the one for the theme skip the common tail, so not even the reconcile is
         // expected.
         c.mcp = config::McpConfig{true, 9000, "abc", std::vector<std::string>{}};
       },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppConfig cfg = base_settings();
    if (c.setup) c.setup(cfg);
    // No window has had focus in this rig, so the expected calls contain no retarget. The
    // retargets after an edit have their own test further down.
    EditRig rig(cfg);

    auto r = rig->apply_op(op(c.op));
    ASSERT_TRUE(r.has_value()) << r.error();
    AppConfig want = cfg;
    // Runs after the edit because it may need ids from the outcome. It works on a copy of the
    // starting settings, so a section that the edit should have left alone shows up as a
    // difference.
    c.change(want, *r);
    EXPECT_EQ(json::to_text(rig->settings()), json::to_text(want));
    // The outcome carries the settings as they are once the whole edit is done, not a state in
    // between.
    EXPECT_EQ(r->config, rig->settings());
    EXPECT_EQ(rig.calls(), c.calls);
    EXPECT_EQ(r->hotkeys_changed, c.hotkeys_changed);
    EXPECT_EQ(r->general_changed, c.general_changed);
    // Read from the operation's own text: creating and duplicating are the two edits that report a
    // profile. Updating one does not.
    const bool makes_profile =
        c.op.find("create_profile") != std::string::npos || c.op.find("duplicate_profile") != std::string::npos;
    EXPECT_EQ(r->profile.has_value(), makes_profile);
    if (r->profile) {
      // New profiles are appended, so the one reported must be the last in the list.
      EXPECT_EQ(*r->profile, r->config.profiles.back());
    }
    EXPECT_EQ(r->rule.has_value(), c.op.find("create_rule") != std::string::npos);
    if (r->rule) {
      EXPECT_EQ(*r->rule, r->config.rules.back());
    }
  }
}

TEST(ApplyOp, UpdatingTheActiveProfileRunsTheIntensityCommand) {
  EditRig rig;
  auto zero = config::Profile::defaults();
  // An active profile with intensity 0 switches dimming off, just as the intensity command does
  // with 0.
  zero.intensity = 0;
  ASSERT_TRUE(rig->apply_op(ops::ConfigOp{ops::ConfigOp::UpdateProfile{zero}}));
  EXPECT_FALSE(rig->enabled());
  EXPECT_EQ(rig->intensity(), 0);
  // The overlays are already hidden in this rig, so switching off adds no hide_all, and the common
  // tail still reconciles.
  EXPECT_EQ(rig.calls(), std::vector<std::string>{kReconcileBoth});

  auto loud = zero;
  // 250 fits the field's type but lies above the range of the engine, which runs with 100. A value
  // above 0 also switches dimming on again.
  loud.intensity = 250;
  ASSERT_TRUE(rig->apply_op(ops::ConfigOp{ops::ConfigOp::UpdateProfile{loud}}));
  EXPECT_TRUE(rig->enabled());
  EXPECT_EQ(rig->intensity(), 100);
  // There is no set_animation_duration, because the profile's fade is the same as before; the
  // duration is sent when it changes.
  EXPECT_EQ(rig.calls(), (std::vector<std::string>{"set_intensity(100)", kReconcileBoth}));

  // another profile never touches the intensity
  auto work = base_settings().profiles[1];
  // The profile is changed but is not the active one, so the running intensity stays at 100.
  work.intensity = 5;
  ASSERT_TRUE(rig->apply_op(ops::ConfigOp{ops::ConfigOp::UpdateProfile{work}}));
  EXPECT_EQ(rig->intensity(), 100);
  EXPECT_EQ(rig.calls(), std::vector<std::string>{kReconcileBoth});
}

TEST(ApplyOp, NewIdsNeverRepeat) {
  EditRig rig;
  std::set<std::string> ids;
  for (int i = 0; i < 50; ++i) {
    auto p = rig->apply_op(op(R"({"create_profile":{}})"));
    auto d = rig->apply_op(op(R"({"duplicate_profile":{"id":"work"}})"));
    auto r = rig->apply_op(op(R"({"create_rule":{"process_name":"X","rule_type":"DimExempt"}})"));
    ASSERT_TRUE(p && d && r);
    ids.insert(p->profile->id);
    ids.insert(d->profile->id);
    ids.insert(r->rule->id);
  }
  // 50 rounds with 3 new ids each. All go into one set, so any repeat, also between a profile and
  // its copy, makes the total fall below 150.
  EXPECT_EQ(ids.size(), 150u);
}

TEST(ApplyOp, TheCommonTailRetargetsShownOverlays) {
  const std::string shown = "retarget(wid=101 rects=1 anchors=[d1:101] animate=true)";
  // Differs from the string above in the animate flag alone. Which of the two is expected depends
  // on the step that sends it and on the active profile's animation switch.
  const std::string shown_still = "retarget(wid=101 rects=1 anchors=[d1:101] animate=false)";
  struct Case {
    std::string name;
    std::string op;
    std::vector<std::string> calls;
    std::function<void(AppConfig&)> setup = nullptr;
  };
  // A change of intensity brings its own retarget, which is not animated, and the common tail adds
  // another that follows the active profile's switch. So the import sends a still one after
  // set_intensity(20) and an animated one at the end, while the profile with animation off gets
  // two still ones. A fade of 0 ms goes out as 0.001 seconds. With no active profile the display
  // list is empty, but the retarget is still sent, animated.
  const std::vector<Case> cases = {
      {"an edit re-sends the target, animated", R"({"delete_rules":{"ids":[]}})", {kReconcileBoth, shown}},
      {"an active profile without animation",
       R"({"delete_rules":{"ids":[]}})",
       {kReconcileBoth, shown_still},
       [](AppConfig& c) { c.active_profile_id = "work"; }},
      {"no active profile: nothing to reconcile, animated",
       R"({"delete_rules":{"ids":[]}})",
       {"reconcile_displays([])", shown},
       [](AppConfig& c) { c.active_profile_id = "gone"; }},
      {"the active profile's new intensity, fade and animation switch",
       R"({"update_profile":{"profile":{"id":"standard","name":"S","intensity":60,"color":[0,0,0],"animation":{"enabled":false,"duration_ms":0},"focus_mode":"SingleWindow"}}})",
       {"set_intensity(60)", shown_still, "set_animation_duration(0.001)", kReconcileBoth, shown_still}},
      {"the import's active profile",
       R"({"import_config":{"imported":{"profiles":[{"id":"x","name":"X","intensity":20,"color":[0,0,0],"animation":[true,400],"focus_mode":"WholeApp"}],"active_profile_id":"x","rules":[],"displays":[],"hotkeys":[],"general":{"autostart":false,"no_focus_strategy":"Pause","language":"en"}}}})",
       {"set_intensity(20)", shown_still, "set_animation_duration(0.4)", kReconcileBoth, shown}},
      {"set_ui_theme leaves the overlays alone", R"({"set_ui_theme":{"theme":"paper"}})", {}},
      {"set_mcp leaves the overlays alone", R"({"set_mcp":{"mcp":{"enabled":true}}})", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppConfig cfg = base_settings();
    if (c.setup) c.setup(cfg);
    // The focused window gives the common tail a target to send again; with EditRig the retargets
    // tested here would be missing.
    ShownRig rig(cfg);
    const auto fade_before = rig->animation_duration_ms();
    auto r = rig->apply_op(op(c.op));
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(rig.calls(), c.calls);
    if (c.calls.empty()) {
      // An edit that makes no calls must not change the engine's fade length unnoticed either.
      EXPECT_EQ(rig->animation_duration_ms(), fade_before);
      EXPECT_FALSE(r->hotkeys_changed || r->general_changed);
    }
  }
}

// ---- import -------------------------------------------------------------------------

config::Profile profile(std::string id, std::string name, std::uint8_t intensity, std::uint32_t fade_ms) {
  config::Profile p;
  p.id = std::move(id);
  p.name = std::move(name);
  p.intensity = intensity;
  p.animation = {true, fade_ms};
  return p;
}

// Two profiles "a" and "b" ("b" active), a display and a trigger naming a
// profile the file lacks, and two bindings on one accelerator, one disabled.
ops::ImportedConfig imported_file() {
  ops::ImportedConfig in;
  // The fade of 180 ms in "b" equals the one already running, while the 250 ms of "a" does not. A
  // duration call is therefore expected when "a" becomes active and not for "b".
  in.profiles = {profile("a", "Alpha", 30, 250), profile("b", "Beta", 65, 180)};
  in.active_profile_id = "b";
  in.rules = {{"r-term", "Terminal", config::RuleType::DimExempt, true}};
  // The entry for dX names a profile of the file and is kept whole. The one for dY names "gone"
  // and loses that reference on import, but keeps its other values.
  in.displays = {{"dX", true, std::nullopt, std::nullopt, "a"}, {"dY", false, 10, std::nullopt, "gone"}};
  // The two accelerators are equal once case is folded. The file is accepted because the second
  // binding is disabled, and a case below enables it to get the conflict.
  in.hotkeys = {{H{H::Toggle{}}, "Alt+T", true}, {H{H::IntensityUp{}}, "alt+t", false}};
  in.general.language = "fr";
  in.general.autostart = true;
  // One trigger of each kind: it activates a profile in the file, it activates a missing one, or
  // it needs no profile. The second is the one that an import drops.
  in.triggers = {
      {"i-a", "To Alpha", true, S{S::Interval{30}}, A{A::ActivateProfile{"a"}}},
      {"i-gone", "To Gone", true, S{S::Interval{30}}, A{A::ActivateProfile{"gone"}}},
      {"i-rest", "Rest", true, S{S::Interval{45}}, A{A::RemindBreak{}}},
  };
  return in;
}

AppConfig current_settings() {
  AppConfig cfg = base_settings();
  // The theme and the mcp section are not part of an imported file. They get values of their own
  // here so that an import that reset them would be noticed.
  cfg.ui_theme.theme = "midnight";
  cfg.mcp = config::McpConfig{true, 9100, "secret", std::vector<std::string>{"get_settings"}};
  return cfg;
}

TEST(ApplyOpImport, RefusesBadFilesAndChangesNothing) {
  struct Case {
    std::string name;
    std::function<void(ops::ImportedConfig&)> spoil;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"no profiles", [](ops::ImportedConfig& in) { in.profiles.clear(); }, "IMPORT_NO_PROFILES"},
      {"blank name", [](ops::ImportedConfig& in) { in.profiles[1].name = "\u2003"; },
       "profile name must not be empty (id: b)"},
      {"conflict once case is folded", [](ops::ImportedConfig& in) { in.hotkeys[1].enabled = true; },
       "IMPORT_HOTKEY_CONFLICT|alt+t"},
      {"the first conflicting pair in list order, later accelerator as stored",
       [](ops::ImportedConfig& in) {
         // Two pairs clash: first with fourth on Alt+A, and second with third on Alt+B. The search
         // takes each binding in turn and looks for its partner further down, so the first pair is
         // reported although the other one is complete earlier. The text is the later binding's
         // own spelling, "alt+a".
         in.hotkeys = {{H{H::Toggle{}}, "Alt+A", true},
                       {H{H::IntensityUp{}}, "Alt+B", true},
                       {H{H::IntensityDown{}}, "ALT+B", true},
                       {H{H::TempReveal{}}, "alt+a", true}};
       },
       "IMPORT_HOTKEY_CONFLICT|alt+a"},
      {"two profiles' bindings",
       [](ops::ImportedConfig& in) {
         // Both bindings activate a profile, but not the same one, so they count as two actions on
         // one accelerator.
         in.hotkeys = {{H{H::ActivateProfile{"a"}}, "Alt+1", true}, {H{H::ActivateProfile{"b"}}, "Alt+1", true}};
       },
       "IMPORT_HOTKEY_CONFLICT|Alt+1"},
      {"a function key past F24",
       [](ops::ImportedConfig& in) {
         // Enabled, so its key is checked, and the message is the one that update_hotkey gives.
         // The disabled binding with such a key passes in the next test.
         in.hotkeys.push_back({H{H::IntensityDown{}}, "Control+F99999999999", true});
       },
       "the shortcut 'Control+F99999999999' has an unknown key 'F99999999999' (function keys are F1 to F24)"},
      {"a conflict is named before a binding that cannot be read",
       [](ops::ImportedConfig& in) {
         // Both faults are present, since F0 is not a valid key and the two bindings clash. The
         // conflict is looked for over the whole list before the keys are read.
         in.hotkeys = {{H{H::Toggle{}}, "Alt+F0", true}, {H{H::IntensityUp{}}, "alt+f0", true}};
       },
       "IMPORT_HOTKEY_CONFLICT|alt+f0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShownRig rig(current_settings());
    const std::string settings_before = json::to_text(rig->settings());
    const std::string state_before = to_json_text(rig->state());
    auto in = imported_file();
    c.spoil(in);
    auto r = rig->apply_op(ops::ConfigOp{ops::ConfigOp::ImportConfig{in}});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(json::to_text(rig->settings()), settings_before);
    EXPECT_EQ(to_json_text(rig->state()), state_before);
    // All checks come before the first change, so a refused file does not get as far as an
    // intensity or a reconcile.
    EXPECT_EQ(rig.calls(), std::vector<std::string>{});
  }
}

TEST(ApplyOpImport, ReplacesTheSectionsAndCleansDanglingReferences) {
  struct Case {
    std::string name;
    std::function<void(ops::ImportedConfig&)> adjust;
    std::string active;
    std::uint8_t intensity;
    std::vector<std::string> calls;
  };
  // The file's active id must match exactly: "B" does not find "b", so the first profile "a"
  // becomes active with its intensity 30. Its fade of 250 ms differs from the running one and is
  // sent as 0.25 seconds.
  const std::vector<Case> cases = {
      {"active id of the file", nullptr, "b", 65, {"set_intensity(65)", kReconcileBoth}},
      {"dangling active id activates the first profile",
       [](ops::ImportedConfig& in) { in.active_profile_id = "B"; },
       "a",
       30,
       {"set_intensity(30)", "set_animation_duration(0.25)", kReconcileBoth}},
      {"no check of the reveal modifier, same action, blank accelerators and a disabled binding past F24 pass",
       [](ops::ImportedConfig& in) {
         // As a separate edit, update_general refuses a modifier that an enabled binding uses; an
         // import accepts it. Also accepted are two bindings of one action on one accelerator, a
         // blank accelerator used twice, and a disabled binding with an unknown key.
         in.general.reveal_modifier = "Ctrl+Alt";
         in.hotkeys = {{H{H::Toggle{}}, "Control+Alt", true},
                       {H{H::Toggle{}}, "control+alt", true},
                       {H{H::IntensityUp{}}, " ", true},
                       {H{H::IntensityDown{}}, " ", true},
                       {H{H::TempReveal{}}, "F99999999999", false}};
       },
       "b",
       65,
       {"set_intensity(65)", kReconcileBoth}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AppConfig before = current_settings();
    // The overlays are hidden, so the new intensity is sent without a retarget after it.
    EditRig rig(before);
    auto in = imported_file();
    if (c.adjust) c.adjust(in);
    auto r = rig->apply_op(ops::ConfigOp{ops::ConfigOp::ImportConfig{in}});
    ASSERT_TRUE(r.has_value()) << r.error();

    AppConfig want = before;
    want.profiles = in.profiles;
    // Taken from the case and not from the file, since a dangling id in the file is replaced by
    // the first profile's.
    want.active_profile_id = c.active;
    want.rules = in.rules;
    want.displays = in.displays;
    want.displays[1].profile_id.reset();               // named a profile the file lacks
    want.hotkeys = in.hotkeys;
    want.general = in.general;
    want.triggers = {in.triggers[0], in.triggers[2]};  // the one activating "gone" is dropped
    EXPECT_EQ(json::to_text(rig->settings()), json::to_text(want));  // version, ui_theme and mcp kept
    EXPECT_EQ(r->config, want);
    // An import replaces the bindings and the general section as a whole, so both are reported as
    // changed, and a caller can apply them anew.
    EXPECT_TRUE(r->hotkeys_changed);
    EXPECT_TRUE(r->general_changed);
    // These two fields are for a single profile or rule made by an edit; the ones that come with a
    // file are found in the returned settings.
    EXPECT_FALSE(r->profile);
    EXPECT_FALSE(r->rule);
    EXPECT_EQ(rig->intensity(), c.intensity);
    EXPECT_TRUE(rig->enabled());
    EXPECT_EQ(rig.calls(), c.calls);
  }
}

TEST(ApplyOpImport, ActiveProfileWithIntensityZeroSwitchesDimmingOff) {
  EditRig rig(current_settings());
  auto in = imported_file();
  // Index 1 is "b", the file's active profile. A 0 in "a" would have no effect on the running
  // intensity.
  in.profiles[1].intensity = 0;
  ASSERT_TRUE(rig->apply_op(ops::ConfigOp{ops::ConfigOp::ImportConfig{in}}));
  // The import itself succeeds. The zero then goes through the same intensity command as any other
  // value, and that switches dimming off.
  EXPECT_FALSE(rig->enabled());
  EXPECT_EQ(rig->state().intensity, 0);
}

}  // namespace
}  // namespace tessmar::core::engine
