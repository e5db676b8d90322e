// Reading a settings edit from the settings window's argument: every form the
// callers send and every refusal with its exact text.
#include "core/ops/config_op.hpp"

#include <gtest/gtest.h>

#include <variant>

#include "core/json/json.hpp"

namespace tessmar::core::ops {
namespace {

using Op = ConfigOp;

// Leaves out `focus_limit` and `appearance`, which a written profile carries. work_profile()
// doesn't set them either, so the two are equal only if absent keys read as a default-constructed
// Profile has them.
constexpr const char* kProfile =
    R"({"id":"p1","name":"Work","intensity":60,"color":[1,2,3],"animation":{"enabled":false,"duration_ms":90},"focus_mode":"WholeApp"})";
// Has no key for the third member that night_trigger() sets to true, so each trigger case also
// checks that this absent key reads as true. The empty id is accepted here, since reading checks
// form only.
constexpr const char* kTrigger =
    R"({"id":"","name":"Night","trigger":{"TimeOfDay":{"time":"22:00"}},"action":{"SetEnabled":{"enabled":true}}})";
constexpr const char* kGermanGeneral = R"({"autostart":true,"no_focus_strategy":"Pause","language":"de"})";

// The value kProfile must read as. The two are a pair: a key changed in one has to change in the
// other, or the update_profile and import_config cases both fail.
config::Profile work_profile() {
  config::Profile p;
  p.id = "p1";
  p.name = "Work";
  p.intensity = 60;
  p.color = {1, 2, 3};
  p.animation = {false, 90};
  p.focus_mode = config::FocusMode::WholeApp;
  return p;
}

config::AutomationTrigger night_trigger() {
  using S = config::TriggerSource;
  using A = config::TriggerAction;
  // The source and the action each wrap a variant in a `value` member, hence the double braces.
  // The JSON names the alternative as a key, so {"TimeOfDay":{"time":"22:00"}} becomes
  // S{S::TimeOfDay{"22:00"}}.
  return {"", "Night", true, S{S::TimeOfDay{"22:00"}}, A{A::SetEnabled{true}}};
}

config::GeneralConfig german_general() {
  config::GeneralConfig g;
  g.autostart = true;
  g.no_focus_strategy = config::NoFocusStrategy::Pause;
  g.language = "de";
  g.reveal_modifier = std::string(config::kDefaultRevealModifier);  // what a missing modifier reads as
  return g;
}

// Builds the one-key object form of an operation: with("delete_profile", R"({"id":"p1"})") gives
// {"delete_profile":{"id":"p1"}}. Nothing is escaped, so the name must need no escaping and the
// payload must already be valid JSON.
std::string with(const char* name, const std::string& payload) {
  return std::string("{\"") + name + "\":" + payload + "}";
}

// The alternative held by `expected` picks the check in run(): an Op must be read and compare
// equal, a string must be the whole error text, not a part of it.
struct OpCase {
  std::string input;
  std::variant<Op, std::string> expected;  // the op, or the exact error text
};

// Parses and reads each input in turn. A failed ASSERT returns from run() and so skips the cases
// after it, while a failed EXPECT lets them go on; the input is printed each time to tell which
// case broke.
void run(const std::vector<OpCase>& cases) {
  for (const auto& c : cases) {
    auto tree = json::parse(c.input);
    // The tree is dereferenced next, so an input that isn't valid JSON has to stop here. The
    // refusals in these tables are therefore those of the typed reader, not of the parser.
    ASSERT_TRUE(tree.has_value()) << c.input;
    auto got = json::read<Op>(*tree);
    if (const auto* text = std::get_if<std::string>(&c.expected)) {
      // The streamed name() is evaluated only when the assertion fails, which is just when `got`
      // holds an op. The same goes for got.error() in the other branch.
      ASSERT_FALSE(got.has_value()) << c.input << " read as " << got->name();
      EXPECT_EQ(got.error(), *text) << c.input;
    } else {
      ASSERT_TRUE(got.has_value()) << c.input << ": " << got.error();
      const auto& want = std::get<Op>(c.expected);
      // Compared apart from the whole value because the equality check below prints only the
      // input; this one shows which operation was read instead.
      EXPECT_EQ(got->name(), want.name()) << c.input;
      EXPECT_TRUE(*got == want) << c.input;
    }
  }
}

// Every operation is read at least once, along with each alternative spelling the reader takes.
// The larger expected values are built first, since they don't fit in a table row.
TEST(ConfigOpJson, ReadsEveryOperation) {
  config::DisplayConfig display{"d1", false, 30, config::DisplayMode::DimUnfocusedOnly, "p1"};
  config::HotkeyBinding binding{config::HotkeyAction{config::HotkeyAction::ActivateProfile{"p1"}}, "Alt+1", true};
  config::McpConfig mcp;
  mcp.enabled = true;
  mcp.token = "t";
  // Rules, displays, hotkeys and triggers stay empty. The JSON of the import case spells out the
  // first three as [] but omits `triggers`, so equality also shows that a missing trigger list
  // reads as empty.
  ImportedConfig imported;
  imported.profiles = {work_profile()};
  imported.active_profile_id = "p1";
  imported.general = german_general();

  // An optional field reads as nullopt both when absent and when null. An enum value may be a bare
  // string or a one-key object holding null, as in {"standard":null}, and so may an operation
  // without payload. Unknown keys such as `extra` are skipped. Names keep their outer spaces ("
  // Warm ", " Safari "), so reading does no trimming. A direction takes the full signed 8-bit
  // range, -128 to 127, with no narrowing to -1 and 1. An empty `mcp` object gives
  // McpConfig::defaults().
  run({
      {with("create_profile", "{}"), Op{Op::CreateProfile{}}},
      {with("create_profile", R"({"template":null,"name":null})"), Op{Op::CreateProfile{}}},
      {with("create_profile", R"({"template":"eye_care","name":" Warm "})"),
       Op{Op::CreateProfile{config::ProfileTemplate::EyeCare, " Warm "}}},
      {with("create_profile", R"({"template":{"standard":null}})"),
       Op{Op::CreateProfile{config::ProfileTemplate::Standard, std::nullopt}}},
      {with("update_profile", std::string(R"({"profile":)") + kProfile + "}"), Op{Op::UpdateProfile{work_profile()}}},
      {with("duplicate_profile", R"({"id":"p1"})"), Op{Op::DuplicateProfile{"p1", std::nullopt}}},
      {with("duplicate_profile", R"({"id":"p1","name":null})"), Op{Op::DuplicateProfile{"p1", std::nullopt}}},
      {with("duplicate_profile", R"({"id":"p1","name":"Copy"})"), Op{Op::DuplicateProfile{"p1", "Copy"}}},
      {with("delete_profile", R"({"id":"p1","extra":[1,2]})"), Op{Op::DeleteProfile{"p1"}}},
      {with("move_profile", R"({"id":"p1","direction":0})"), Op{Op::MoveProfile{"p1", 0}}},
      {with("move_profile", R"({"id":"p1","direction":-1})"), Op{Op::MoveProfile{"p1", -1}}},
      {with("move_profile", R"({"id":"p1","direction":127})"), Op{Op::MoveProfile{"p1", 127}}},
      {with("move_profile", R"({"id":"p1","direction":-128})"), Op{Op::MoveProfile{"p1", -128}}},
      {with("create_trigger", std::string(R"({"trigger":)") + kTrigger + "}"), Op{Op::CreateTrigger{night_trigger()}}},
      {with("update_trigger", std::string(R"({"trigger":)") + kTrigger + "}"), Op{Op::UpdateTrigger{night_trigger()}}},
      {with("delete_trigger", R"({"id":"t1"})"), Op{Op::DeleteTrigger{"t1"}}},
      {R"("seed_preset_triggers")", Op{Op::SeedPresetTriggers{}}},
      {R"({"seed_preset_triggers":null})", Op{Op::SeedPresetTriggers{}}},
      {with("create_rule", R"({"process_name":" Safari ","rule_type":"PauseWhenFrontmost"})"),
       Op{Op::CreateRule{" Safari ", config::RuleType::PauseWhenFrontmost}}},
      {with("update_rule", R"({"rule":{"id":"r1","process_name":"Mail","rule_type":"DimExempt","enabled":false}})"),
       Op{Op::UpdateRule{{"r1", "Mail", config::RuleType::DimExempt, false}}}},
      {with("delete_rules", R"({"ids":[]})"), Op{Op::DeleteRules{}}},
      {with("delete_rules", R"({"ids":["r1","r2"]})"), Op{Op::DeleteRules{{"r1", "r2"}}}},
      {with("set_rule_enabled", R"({"id":"r1","enabled":false})"), Op{Op::SetRuleEnabled{"r1", false}}},
      {with(
           "update_display",
           R"({"config":{"display_id":"d1","enabled":false,"intensity_override":30,"mode_override":"DimUnfocusedOnly","profile_id":"p1"}})"),
       Op{Op::UpdateDisplay{display}}},
      {with("reset_display", R"({"display_id":"d1"})"), Op{Op::ResetDisplay{"d1"}}},
      {with("update_hotkey", R"({"binding":{"action":{"ActivateProfile":"p1"},"accelerator":"Alt+1","enabled":true}})"),
       Op{Op::UpdateHotkey{binding}}},
      {R"("reset_hotkeys")", Op{Op::ResetHotkeys{}}},
      {R"({"reset_hotkeys":null})", Op{Op::ResetHotkeys{}}},
      {with("update_general", std::string(R"({"general":)") + kGermanGeneral + "}"),
       Op{Op::UpdateGeneral{german_general()}}},
      {with("set_ui_theme", R"({"theme":"midnight"})"), Op{Op::SetUiTheme{"midnight"}}},
      {with("set_mcp", R"({"mcp":{}})"), Op{Op::SetMcp{config::McpConfig::defaults()}}},
      {with("set_mcp", R"({"mcp":{"enabled":true,"token":"t"}})"), Op{Op::SetMcp{mcp}}},
      {with("import_config", std::string(R"({"imported":{"profiles":[)") + kProfile +
                                 R"(],"active_profile_id":"p1","rules":[],"displays":[],"hotkeys":[],"general":)" +
                                 kGermanGeneral + "}}"),
       Op{Op::ImportConfig{imported}}},
  });
}

// The texts are compared whole, so rewording a reader message or renaming an operation breaks
// these cases.
TEST(ConfigOpJson, RefusesWithTheReadersTexts) {
  // The unknown-variant message lists every operation in declaration order, so adding, renaming or
  // moving one means changing this string too.
  const std::string all_names =
      "`create_profile`, `update_profile`, `duplicate_profile`, `delete_profile`, `move_profile`, "
      "`create_trigger`, `update_trigger`, `delete_trigger`, `seed_preset_triggers`, `create_rule`, "
      "`update_rule`, `delete_rules`, `set_rule_enabled`, `update_display`, `reset_display`, `update_hotkey`, "
      "`reset_hotkeys`, `update_general`, `set_ui_theme`, `set_mcp`, `import_config`";
  // A wrong JSON kind is an "invalid type", while an integer that doesn't fit is an "invalid
  // value": for an i8 direction, "up" and 1.0 are the former, 128 and -129 the latter. Two
  // candidates are listed as "`a` or `b`", more as "one of". An operation with only optional
  // fields still needs its object: {"create_profile":{}} reads, but null or the bare name is
  // refused. Errors from nested records come through without a path, so an empty `profile` reports
  // just a missing `id`.
  run({
      // neither a string nor an object
      {"5", "invalid type: integer `5`, expected string or map"},
      {"null", "invalid type: null, expected string or map"},
      {"[\"delete_profile\"]", "invalid type: sequence, expected string or map"},
      // not exactly one key
      {"{}", "invalid value: map, expected map with a single key"},
      {R"({"delete_profile":{"id":"a"},"delete_trigger":{"id":"b"}})",
       "invalid value: map, expected map with a single key"},
      // unknown operation names
      {R"("frobnicate")", "unknown variant `frobnicate`, expected one of " + all_names},
      {R"({"CreateProfile":{}})", "unknown variant `CreateProfile`, expected one of " + all_names},
      // payload operation as a bare string, payload not an object
      {R"("update_profile")", "invalid type: unit variant, expected struct variant"},
      {R"("create_profile")", "invalid type: unit variant, expected struct variant"},
      {R"({"delete_profile":["a"]})", "invalid type: sequence, expected struct variant"},
      {R"({"delete_profile":"a"})", "invalid type: string \"a\", expected struct variant"},
      {R"({"create_profile":null})", "invalid type: null, expected struct variant"},
      // operation without payload holding a value
      {R"({"seed_preset_triggers":{}})", "invalid type: map, expected unit"},
      {R"({"reset_hotkeys":false})", "invalid type: boolean `false`, expected unit"},
      // missing fields: the first in declaration order is reported
      {R"({"delete_profile":{}})", "missing field `id`"},
      {R"({"move_profile":{}})", "missing field `id`"},
      {R"({"move_profile":{"id":"a"}})", "missing field `direction`"},
      {R"({"duplicate_profile":{"name":"Copy"}})", "missing field `id`"},
      {R"({"create_rule":{}})", "missing field `process_name`"},
      {R"({"create_rule":{"process_name":"Mail"}})", "missing field `rule_type`"},
      {R"({"set_rule_enabled":{"enabled":true}})", "missing field `id`"},
      {R"({"update_display":{}})", "missing field `config`"},
      {R"({"import_config":{}})", "missing field `imported`"},
      // wrong JSON types
      {R"({"delete_profile":{"id":5}})", "invalid type: integer `5`, expected a string"},
      {R"({"set_rule_enabled":{"id":"r","enabled":"yes"}})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"delete_rules":{"ids":"r1"}})", "invalid type: string \"r1\", expected a sequence"},
      {R"({"delete_rules":{"ids":["r1",2]}})", "invalid type: integer `2`, expected a string"},
      {R"({"set_ui_theme":{"theme":null}})", "invalid type: null, expected a string"},
      {R"({"move_profile":{"id":"a","direction":"up"}})", "invalid type: string \"up\", expected i8"},
      {R"({"move_profile":{"id":"a","direction":1.0}})", "invalid type: floating point `1.0`, expected i8"},
      // direction out of range
      {R"({"move_profile":{"id":"a","direction":300}})", "invalid value: integer `300`, expected i8"},
      {R"({"move_profile":{"id":"a","direction":128}})", "invalid value: integer `128`, expected i8"},
      {R"({"move_profile":{"id":"a","direction":-129}})", "invalid value: integer `-129`, expected i8"},
      // unknown template
      {R"({"create_profile":{"template":"warm"}})", "unknown variant `warm`, expected `standard` or `eye_care`"},
      {R"({"create_profile":{"template":{"eye_care":{}}}})", "invalid type: map, expected unit"},
      // errors inside record-valued fields are the record's own
      {R"({"update_profile":{"profile":{}}})", "missing field `id`"},
      {R"({"update_profile":{"profile":"p1"}})", "invalid type: string \"p1\", expected struct Profile"},
      {R"({"set_mcp":{"mcp":{"port":70000}}})", "invalid value: integer `70000`, expected u16"},
      {R"({"update_hotkey":{"binding":{"action":"Sleep","accelerator":"","enabled":true}}})",
       "unknown variant `Sleep`, expected one of `Toggle`, `IntensityUp`, `IntensityDown`, `TempReveal`, "
       "`ActivateProfile`"},
      {R"({"create_trigger":{"trigger":{"id":"","name":"x","trigger":"TimeOfDay","action":"RemindBreak"}}})",
       "invalid type: unit variant, expected struct variant"},
  });
}

// The first table compares name() with name(), so a wrong text could pass there; these literals
// pin it. They sample the first, the ninth and the last operation, so names shifted by one against
// the operations would show.
TEST(ConfigOpJson, NamesFollowTheDeclarationOrder) {
  EXPECT_EQ(Op{Op::CreateProfile{}}.name(), "create_profile");
  EXPECT_EQ(Op{Op::SeedPresetTriggers{}}.name(), "seed_preset_triggers");
  EXPECT_EQ(Op{Op::ImportConfig{}}.name(), "import_config");
}

}  // namespace
}  // namespace tessmar::core::ops
