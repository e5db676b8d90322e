// Reading and writing the settings records: accepted forms, missing values and
// the exact error texts.
#include <gtest/gtest.h>

#include "core/config/app_config.hpp"
#include "core/displays/displays.hpp"
#include "core/json/json.hpp"

namespace tessmar::core::config {
namespace {

using json::Json;

// A text that is not valid JSON marks the test as failed but still gives a default value, so the
// remaining rows run.
Json parse(std::string_view text) {
  auto r = json::parse(text);
  EXPECT_TRUE(r.has_value()) << text << ": " << (r ? "" : r.error());
  return r ? *r : Json();
}

// Reads `text` as T and answers its compact text, or "ERR: " and the error.
template <class T>
std::string roundtrip(std::string_view text) {
  // The text becomes a Json value first and is then read as T, so the "ERR: " results come from
  // the record reader and not from the JSON parser.
  auto r = json::read<T>(parse(text));
  if (!r) return "ERR: " + r.error();
  return json::to_text(*r);
}

// One row of a table: the JSON to read and what roundtrip must answer for it.
struct JsonCase {
  const char* input;
  const char* expected;  // compact text, or "ERR: " + error text
};

// EXPECT_EQ lets the table run on after a mismatch, and the input is printed because the rows have
// no names.
template <class T>
void run_table(const std::vector<JsonCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(roundtrip<T>(c.input), c.expected) << "input: " << c.input;
}

// The animation member on its own, without commas around it, so the profile texts below must
// supply the comma before and after.
constexpr const char* kAnim = R"("animation":{"enabled":true,"duration_ms":180})";

// Covers a profile as an object and as an array. The inputs and the expected texts are two lists
// matched by position, so a new case has to go in at the same place in both.
TEST(ProfileJson, ReadsAndFails) {
  const std::string six = std::string(R"({"id":"p","name":"P","intensity":40,"color":[0,0,0],)") + kAnim +
                          R"(,"focus_mode":"SingleWindow"})";
  // The same six fields after reading: the missing focus_limit becomes 1 and the missing
  // appearance becomes null, and both are written out.
  const std::string six_out = std::string(R"({"id":"p","name":"P","intensity":40,"color":[0,0,0],)") + kAnim +
                              R"(,"focus_mode":"SingleWindow","focus_limit":1,"appearance":null})";
  // Puts further members after the six needed ones, so a case can show only the optional field it
  // is about.
  auto with = [&](const std::string& extra) {
    return std::string(R"({"id":"p","name":"P","intensity":40,"color":[0,0,0],)") + kAnim +
           R"(,"focus_mode":"SingleWindow",)" + extra + "}";
  };
  // Range checks stop at the width of the type: an intensity of 150 fits in eight bits and is
  // kept, while a color part of 256 is refused. A number written as 40.0 is refused as well,
  // because integer fields take no floating point form. focus_limit is kept as given, both for 0
  // and for 20.
  std::vector<std::string> inputs = {
      six,
      with(R"("appearance":"Dark")"),
      with(R"("appearance":"dark")"),
      with(R"("appearance":{"Dark":null})"),
      R"({"id":"p","name":"P","intensity":40,"color":[0,0,0],)" + std::string(kAnim) + R"(,"focus_mode":"wholeapp"})",
      R"({"id":"p","name":"P","intensity":40,"color":[0,0,0],)" + std::string(kAnim) + R"(,"focus_mode":null})",
      R"({"id":"p","name":"P","intensity":40,"color":[255,168],)" + std::string(kAnim) + R"(,"focus_mode":"WholeApp"})",
      R"({"id":"p","name":"P","intensity":40,"color":[1,2,3,4],)" + std::string(kAnim) + R"(,"focus_mode":"WholeApp"})",
      R"({"id":"p","name":"P","intensity":40,"color":[256,0,0],)" + std::string(kAnim) + R"(,"focus_mode":"WholeApp"})",
      R"({"id":"p","name":"P","intensity":40,"color":"black",)" + std::string(kAnim) + R"(,"focus_mode":"WholeApp"})",
      R"({"id":"p","name":"P","intensity":150,"color":[0,0,0],)" + std::string(kAnim) + R"(,"focus_mode":"WholeApp"})",
      R"({"id":"p","name":"P","intensity":40.0,"color":[0,0,0],)" + std::string(kAnim) + R"(,"focus_mode":"WholeApp"})",
      with(R"("focus_limit":0)"),
      with(R"("focus_limit":20)"),
      R"({"id":"p","name":"P","intensity":40,"color":[0,0,0],"animation":{},"focus_mode":"WholeApp"})",
      R"({"id":"p","name":"P","intensity":40,"color":[0,0,0],"animation":{"enabled":false},"focus_mode":"WholeApp"})",
      R"({"id":"p","name":"P","intensity":40,"color":[0,0,0],"animation":[false,0],"focus_mode":"WholeApp"})",
      R"({"id":"p","name":"P","intensity":40,"color":[0,0,0],"animation":[true],"focus_mode":"WholeApp"})",
      R"(["p","P",40,[0,0,0],[true,180],"SingleWindow"])",
      R"(["p","P",40,[0,0,0],[true,180],"SingleWindow",3])",
      R"(["p","P",40,[0,0,0],[true,180],"SingleWindow",3,"Light"])",
      R"(["p","P",40,[0,0,0],[true,180]])",
      R"(["p","P",40,[0,0,0],[true,180],"SingleWindow",3,"Light",null])",
      R"({"id":"p","intensity":40,)" + std::string(kAnim) + R"(,"focus_mode":"WholeApp"})",
      R"({"intensity":40})",
      R"("standard")",
      R"({"id":"p","name":"P","intensity":-1,"color":[0,0,0],)" + std::string(kAnim) + R"(,"focus_mode":"WholeApp"})",
  };
  // Missing fields are reported in the order of the record, so an object with only an intensity
  // names `id` and not `name`. In array form the two trailing fields may be left out: six elements
  // are enough, five fail because focus_mode is needed, and nine are one too many for the eight
  // fields.
  std::vector<std::string> expected = {
      six_out,
      R"({"id":"p","name":"P","intensity":40,"color":[0,0,0],)" + std::string(kAnim) +
          R"(,"focus_mode":"SingleWindow","focus_limit":1,"appearance":"Dark"})",
      "ERR: unknown variant `dark`, expected `Light` or `Dark`",
      R"({"id":"p","name":"P","intensity":40,"color":[0,0,0],)" + std::string(kAnim) +
          R"(,"focus_mode":"SingleWindow","focus_limit":1,"appearance":"Dark"})",
      "ERR: unknown variant `wholeapp`, expected `SingleWindow` or `WholeApp`",
      "ERR: invalid type: null, expected string or map",
      "ERR: invalid length 2, expected an array of length 3",
      "ERR: invalid length 4, expected fewer elements in array",
      "ERR: invalid value: integer `256`, expected u8",
      "ERR: invalid type: string \"black\", expected an array of length 3",
      R"({"id":"p","name":"P","intensity":150,"color":[0,0,0],)" + std::string(kAnim) +
          R"(,"focus_mode":"WholeApp","focus_limit":1,"appearance":null})",
      "ERR: invalid type: floating point `40.0`, expected u8",
      R"({"id":"p","name":"P","intensity":40,"color":[0,0,0],)" + std::string(kAnim) +
          R"(,"focus_mode":"SingleWindow","focus_limit":0,"appearance":null})",
      R"({"id":"p","name":"P","intensity":40,"color":[0,0,0],)" + std::string(kAnim) +
          R"(,"focus_mode":"SingleWindow","focus_limit":20,"appearance":null})",
      "ERR: missing field `enabled`",
      "ERR: missing field `duration_ms`",
      R"({"id":"p","name":"P","intensity":40,"color":[0,0,0],"animation":{"enabled":false,"duration_ms":0},"focus_mode":"WholeApp","focus_limit":1,"appearance":null})",
      "ERR: invalid length 1, expected struct AnimationConfig with 2 elements",
      R"({"id":"p","name":"P","intensity":40,"color":[0,0,0],)" + std::string(kAnim) +
          R"(,"focus_mode":"SingleWindow","focus_limit":1,"appearance":null})",
      R"({"id":"p","name":"P","intensity":40,"color":[0,0,0],)" + std::string(kAnim) +
          R"(,"focus_mode":"SingleWindow","focus_limit":3,"appearance":null})",
      R"({"id":"p","name":"P","intensity":40,"color":[0,0,0],)" + std::string(kAnim) +
          R"(,"focus_mode":"SingleWindow","focus_limit":3,"appearance":"Light"})",
      "ERR: invalid length 5, expected struct Profile with 8 elements",
      "ERR: invalid length 9, expected fewer elements in array",
      "ERR: missing field `name`",
      "ERR: missing field `id`",
      "ERR: invalid type: string \"standard\", expected struct Profile",
      "ERR: invalid value: integer `-1`, expected u8",
  };
  // Stops the test when the lists differ in length; otherwise the loop could read past the end of
  // expected.
  ASSERT_EQ(inputs.size(), expected.size());
  for (std::size_t i = 0; i < inputs.size(); ++i)
    EXPECT_EQ(roundtrip<Profile>(inputs[i]), expected[i]) << "input: " << inputs[i];
}

// The two written forms order their keys differently. The text keeps the record's order and starts
// with "id", while the dumped tree is sorted by key and starts with "animation".
TEST(ProfileJson, DefaultTextAndTreeOrder) {
  EXPECT_EQ(
      json::to_text(Profile::defaults()),
      R"({"id":"standard","name":"Standard","intensity":40,"color":[0,0,0],"animation":{"enabled":true,"duration_ms":180},"focus_mode":"SingleWindow","focus_limit":1,"appearance":null})");
  EXPECT_EQ(
      json::to_tree(Profile::defaults()).dump(),
      R"({"animation":{"duration_ms":180,"enabled":true},"appearance":null,"color":[0,0,0],"focus_limit":1,"focus_mode":"SingleWindow","id":"standard","intensity":40,"name":"Standard"})");
}

// A variant without data can be written as a plain string or as an object with its name and null;
// both read the same and are written back as the string. The names are lower case here, and
// "Standard" is refused.
TEST(ProfileJson, Templates) {
  run_table<ProfileTemplate>({
      {R"("standard")", R"("standard")"},
      {R"({"eye_care":null})", R"("eye_care")"},
      {R"("Standard")", "ERR: unknown variant `Standard`, expected `standard` or `eye_care`"},
  });
  auto eye = profile_from_template(ProfileTemplate::EyeCare);
  EXPECT_EQ(eye.name, "Eye Care");
  EXPECT_EQ(eye.intensity, 55);
  EXPECT_EQ(eye.color, (Color{255, 168, 80}));
}

// The unknown member "note" is dropped without an error, so it is lost when the record is written
// again. All four fields are needed, in both the object and the array form.
TEST(RuleJson, Table) {
  run_table<AppRule>({
      {R"({"id":"r","process_name":"Finder","rule_type":"DimExempt","enabled":true,"note":1})",
       R"({"id":"r","process_name":"Finder","rule_type":"DimExempt","enabled":true})"},
      {R"({"id":"r","process_name":"Finder","rule_type":"DimExempt"})", "ERR: missing field `enabled`"},
      {R"({"id":"r","process_name":"Finder","rule_type":"dimexempt","enabled":true})",
       "ERR: unknown variant `dimexempt`, expected `DimExempt` or `PauseWhenFrontmost`"},
      {R"(["r","Finder","PauseWhenFrontmost",false])",
       R"({"id":"r","process_name":"Finder","rule_type":"PauseWhenFrontmost","enabled":false})"},
      {R"(["r","Finder","PauseWhenFrontmost"])", "ERR: invalid length 3, expected struct AppRule with 4 elements"},
  });
  EXPECT_EQ(json::to_tree(AppRule{"r", "F", RuleType::DimExempt, true}).dump(),
            R"({"enabled":true,"id":"r","process_name":"F","rule_type":"DimExempt"})");
}

// In an object the three optional fields may be missing and become null. In an array they have to
// be present: two elements are refused, while the same two followed by three nulls are read. A
// mode or an intensity of the wrong kind is still an error, although null would be accepted.
TEST(DisplayConfigJson, Table) {
  run_table<DisplayConfig>({
      {R"({"display_id":"1","enabled":false})",
       R"({"display_id":"1","enabled":false,"intensity_override":null,"mode_override":null,"profile_id":null})"},
      {R"(["1",true])", "ERR: invalid length 2, expected struct DisplayConfig with 5 elements"},
      {R"(["1",true,null,null,null])",
       R"({"display_id":"1","enabled":true,"intensity_override":null,"mode_override":null,"profile_id":null})"},
      {R"({"display_id":"1","enabled":true,"intensity_override":300})",
       "ERR: invalid value: integer `300`, expected u8"},
      {R"({"display_id":"1","enabled":true,"mode_override":"DimUnfocusedOnly","profile_id":"x"})",
       R"({"display_id":"1","enabled":true,"intensity_override":null,"mode_override":"DimUnfocusedOnly","profile_id":"x"})"},
      {R"({"display_id":"1","enabled":true,"mode_override":"Other"})",
       "ERR: unknown variant `Other`, expected `PerDisplayFocus` or `DimUnfocusedOnly`"},
      {R"({"display_id":"1","enabled":true,"intensity_override":"x"})", "ERR: invalid type: string \"x\", expected u8"},
  });
}

// An action without data reads as a string or as an object holding null, and an object must have
// exactly one key. ActivateProfile needs its id, so the bare string is refused, and so is an id
// that is a number.
TEST(HotkeyJson, ActionsAndBindings) {
  run_table<HotkeyAction>({
      {R"("Toggle")", R"("Toggle")"},
      {R"({"Toggle":null})", R"("Toggle")"},
      {R"({"Toggle":1})", "ERR: invalid type: integer `1`, expected unit"},
      {R"({"Toggle":null,"IntensityUp":null})", "ERR: invalid value: map, expected map with a single key"},
      {R"(3)", "ERR: invalid type: integer `3`, expected string or map"},
      {R"("ActivateProfile")", "ERR: invalid type: unit variant, expected newtype variant"},
      {R"({"ActivateProfile":"standard"})", R"({"ActivateProfile":"standard"})"},
      {R"({"ActivateProfile":5})", "ERR: invalid type: integer `5`, expected a string"},
      {R"("Explode")",
       "ERR: unknown variant `Explode`, expected one of `Toggle`, `IntensityUp`, `IntensityDown`, `TempReveal`, "
       "`ActivateProfile`"},
  });
  // Reading a binding does not look at the shortcut: the empty accelerator of an unbound action is
  // kept as it is. A missing action is an error.
  run_table<HotkeyBinding>({
      {R"({"action":"TempReveal","accelerator":"","enabled":false})",
       R"({"action":"TempReveal","accelerator":"","enabled":false})"},
      {R"({"accelerator":"X","enabled":true})", "ERR: missing field `action`"},
      {R"(["Toggle","X"])", "ERR: invalid length 2, expected struct HotkeyBinding with 3 elements"},
  });
  // text_form escapes as JSON does, so the id a"b\c comes out with a backslash before the quote
  // and the backslash doubled.
  EXPECT_EQ(HotkeyAction{HotkeyAction::ActivateProfile{"standard"}}.text_form(), "ActivateProfile(\"standard\")");
  EXPECT_EQ(HotkeyAction{HotkeyAction::ActivateProfile{"a\"b\\c"}}.text_form(), R"(ActivateProfile("a\"b\\c"))");
  EXPECT_EQ(HotkeyAction{HotkeyAction::IntensityDown{}}.text_form(), "IntensityDown");
}

// Trigger kinds with fields must be objects: neither the bare name nor an array of values is
// accepted for them. The values themselves are hardly checked, so "7:00" stays without a leading
// zero and an interval of 0 is kept.
TEST(TriggerJson, Table) {
  // Shared by the first two rows, which differ in what they leave out or add: one has no enabled
  // field, the other carries unknown members at two levels.
  const char* ok_out =
      R"({"id":"t","name":"N","enabled":true,"trigger":{"TimeOfDay":{"time":"7:00"}},"action":"RemindBreak"})";
  // A missing enabled is read as true, but an explicit null is refused. An array cannot skip a
  // field in the middle: with four elements the trigger object lands in the place of enabled,
  // which gives the error about a boolean in the last row.
  run_table<AutomationTrigger>({
      {R"({"id":"t","name":"N","trigger":{"TimeOfDay":{"time":"7:00"}},"action":"RemindBreak"})", ok_out},
      {R"({"id":"t","name":"N","trigger":{"TimeOfDay":{"time":"7:00","x":1}},"action":{"RemindBreak":null},"note":"hi"})",
       ok_out},
      {R"({"id":"t","name":"N","enabled":null,"trigger":{"Interval":{"every_min":1}},"action":"RemindBreak"})",
       "ERR: invalid type: null, expected a boolean"},
      {R"({"name":"N","trigger":{"Interval":{"every_min":1}}})", "ERR: missing field `id`"},
      {R"({"id":"t","name":"N","trigger":"TimeOfDay","action":"RemindBreak"})",
       "ERR: invalid type: unit variant, expected struct variant"},
      {R"({"id":"t","name":"N","trigger":{"Interval":[5]},"action":"RemindBreak"})",
       "ERR: invalid type: sequence, expected struct variant"},
      {R"({"id":"t","name":"N","trigger":{"Interval":{"every_min":0}},"action":{"ForceBreak":{"duration_min":5}}})",
       R"({"id":"t","name":"N","enabled":true,"trigger":{"Interval":{"every_min":0}},"action":{"ForceBreak":{"duration_min":5}}})"},
      {R"({"id":"t","name":"N","trigger":{"Interval":{"every_min":-1}},"action":"RemindBreak"})",
       "ERR: invalid value: integer `-1`, expected u32"},
      {R"({"id":"t","name":"N","trigger":{"Interval":{"every_min":1.5}},"action":"RemindBreak"})",
       "ERR: invalid type: floating point `1.5`, expected u32"},
      {R"({"id":"t","name":"N","trigger":{"Appearance":{"dark":true}},"action":{"SetIntensity":{"intensity":300}}})",
       "ERR: invalid value: integer `300`, expected u8"},
      {R"({"id":"t","name":"N","trigger":{"Appearance":{"dark":true}},"action":{"SetEnabled":{}}})",
       "ERR: missing field `enabled`"},
      {R"({"id":"t","name":"N","trigger":{"Weekly":{}},"action":"RemindBreak"})",
       "ERR: unknown variant `Weekly`, expected one of `TimeOfDay`, `Interval`, `Appearance`"},
      {R"(["t","N",false,{"Appearance":{"dark":false}},{"ActivateProfile":{"profile_id":"p"}}])",
       R"({"id":"t","name":"N","enabled":false,"trigger":{"Appearance":{"dark":false}},"action":{"ActivateProfile":{"profile_id":"p"}}})"},
      {R"(["t","N",{"Appearance":{"dark":false}},"RemindBreak"])", "ERR: invalid type: map, expected a boolean"},
  });
}

// The list is built anew for each caller, so editing one copy must not show in another.
TEST(TriggerJson, PresetsAreFreshEqualLists) {
  auto a = preset_triggers();
  auto b = preset_triggers();
  ASSERT_EQ(a.size(), 5u);
  EXPECT_EQ(a, b);
  a[0].name = "changed";
  EXPECT_NE(a, b);
  // The indexes depend on the order in preset_triggers: 4 is the forced break and 2 is the dark
  // mode trigger. The untouched list b is used because a has been changed above.
  EXPECT_EQ(
      json::to_text(b[4]),
      R"({"id":"preset-rest-force","name":"Force break","enabled":true,"trigger":{"Interval":{"every_min":60}},"action":{"ForceBreak":{"duration_min":5}}})");
  EXPECT_EQ(
      json::to_text(b[2]),
      R"({"id":"preset-dark-dim","name":"Dim on dark mode","enabled":true,"trigger":{"Appearance":{"dark":true}},"action":{"SetIntensity":{"intensity":35}}})");
}

// Missing and null mean different things for reveal_modifier: missing gives "Ctrl+Alt", while null
// is kept as null and written back as null. In array form the last three fields may be left out
// but language may not, so four elements are read and three are refused.
TEST(GeneralJson, Table) {
  run_table<GeneralConfig>({
      {R"({"autostart":false,"no_focus_strategy":"Pause","language":"de"})",
       R"({"autostart":false,"no_focus_strategy":"Pause","reveal_modifier":"Ctrl+Alt","language":"de","follow_system_appearance":false,"start_minimized":false,"pause_on_system_view":true})"},
      {R"({"no_focus_strategy":"Pause","language":"de","reveal_modifier":"Fn"})", "ERR: missing field `autostart`"},
      {R"({"autostart":false,"no_focus_strategy":{"DimAll":null},"language":"de"})",
       R"({"autostart":false,"no_focus_strategy":"DimAll","reveal_modifier":"Ctrl+Alt","language":"de","follow_system_appearance":false,"start_minimized":false,"pause_on_system_view":true})"},
      {R"({"autostart":false,"no_focus_strategy":"dimall","language":"de"})",
       "ERR: unknown variant `dimall`, expected one of `KeepLastWindow`, `Pause`, `DimAll`"},
      {R"([true,"DimAll",null,"fr"])",
       R"({"autostart":true,"no_focus_strategy":"DimAll","reveal_modifier":null,"language":"fr","follow_system_appearance":false,"start_minimized":false,"pause_on_system_view":true})"},
      {R"([true,"DimAll","Fn"])", "ERR: invalid length 3, expected struct GeneralConfig with 7 elements"},
      {R"([true,"DimAll","Fn","en",false,false,true,1])", "ERR: invalid length 8, expected fewer elements in array"},
      {R"({"autostart":false,"no_focus_strategy":"Pause","language":"de","reveal_modifier":3})",
       "ERR: invalid type: integer `3`, expected a string"},
      {R"({"autostart":false,"no_focus_strategy":"Pause","language":"de","reveal_modifier":null})",
       R"({"autostart":false,"no_focus_strategy":"Pause","reveal_modifier":null,"language":"de","follow_system_appearance":false,"start_minimized":false,"pause_on_system_view":true})"},
      {R"({"autostart":false,"no_focus_strategy":"Pause","language":"de","reveal_modifier":"Fn"})",
       R"({"autostart":false,"no_focus_strategy":"Pause","reveal_modifier":"Fn","language":"de","follow_system_appearance":false,"start_minimized":false,"pause_on_system_view":true})"},
  });
  // The defaults in both written forms; only the order of the keys differs.
  EXPECT_EQ(
      json::to_text(GeneralConfig::defaults()),
      R"({"autostart":false,"no_focus_strategy":"KeepLastWindow","reveal_modifier":"Ctrl+Alt","language":"en","follow_system_appearance":false,"start_minimized":false,"pause_on_system_view":true})");
  EXPECT_EQ(
      json::to_tree(GeneralConfig::defaults()).dump(),
      R"({"autostart":false,"follow_system_appearance":false,"language":"en","no_focus_strategy":"KeepLastWindow","pause_on_system_view":true,"reveal_modifier":"Ctrl+Alt","start_minimized":false})");
}

// On this system the reveal modifier of a new installation, of a settings
// record without one and of a stored text that names no mode is Ctrl+Alt.
TEST(GeneralConfig, RevealModes) {
  // The stored default is itself a mode name, so reveal_mode gives it back through a match and not
  // through its fallback.
  EXPECT_EQ(GeneralConfig::defaults().reveal_modifier, std::optional<std::string>("Ctrl+Alt"));
  EXPECT_EQ(GeneralConfig::defaults().reveal_mode(), "Ctrl+Alt");
  // The stored value, the mode it must resolve to, and the modifiers of that mode if it is one of
  // the two presets.
  struct R {
    std::optional<std::string> stored;
    const char* mode;
    std::optional<std::string_view> accel;
  };
  // Names are compared exactly: "ctrl+alt", "Fn " with a blank at its end and the empty text all
  // fall back to Ctrl+Alt. "Control+Alt" falls back too, since it is the accelerator spelling and
  // not a mode name. A fallback also brings the accelerator of Ctrl+Alt with it, while Fn, Off and
  // Custom have none.
  std::vector<R> cases = {
      {std::nullopt, "Ctrl+Alt", "Control+Alt"},
      {"Fn", "Fn", std::nullopt},
      {"Off", "Off", std::nullopt},
      {"Custom", "Custom", std::nullopt},
      {"Ctrl+Alt", "Ctrl+Alt", "Control+Alt"},
      {"Ctrl+Shift", "Ctrl+Shift", "Control+Shift"},
      {"ctrl+alt", "Ctrl+Alt", "Control+Alt"},
      {"Fn ", "Ctrl+Alt", "Control+Alt"},
      {"", "Ctrl+Alt", "Control+Alt"},
      {"Control+Alt", "Ctrl+Alt", "Control+Alt"},
  };
  for (const auto& c : cases) {
    GeneralConfig g;
    g.reveal_modifier = c.stored;
    // The message shows "<null>" for a row without a stored value, which tells it apart from the
    // row with an empty text.
    EXPECT_EQ(g.reveal_mode(), c.mode) << c.stored.value_or("<null>");
    EXPECT_EQ(g.reveal_preset_accelerator(), c.accel) << c.stored.value_or("<null>");
  }
  EXPECT_EQ(text_form(NoFocusStrategy::DimAll), "DimAll");
}

// Only the fields that have no default, so version, triggers, ui_theme and mcp are left to the
// reader. The active id "x" names no profile and is still accepted: reading does not check it, and
// ensure_active_profile is the step that repairs it.
constexpr const char* kMinimalRoot =
    R"({"profiles":[],"active_profile_id":"x","rules":[],"displays":[],"hotkeys":[],"general":{"autostart":false,"no_focus_strategy":"Pause","language":"en"}})";

TEST(AppConfigJson, Table) {
  // Takes off the closing brace, adds the extra members and closes the object again, so the
  // argument must be one or more members without a comma at either end.
  auto with = [](std::string extra) {
    std::string s = kMinimalRoot;
    s.pop_back();
    return s + "," + extra + "}";
  };
  // What the minimal text becomes once the missing sections have their defaults. The triggers stay
  // empty: the five presets belong to AppConfig::defaults and are not added when a file leaves
  // them out.
  const std::string minimal_out =
      R"({"version":1,"profiles":[],"active_profile_id":"x","rules":[],"displays":[],"hotkeys":[],"general":{"autostart":false,"no_focus_strategy":"Pause","reveal_modifier":"Ctrl+Alt","language":"en","follow_system_appearance":false,"start_minimized":false,"pause_on_system_view":true},"triggers":[],"ui_theme":{"theme":"apple"},"mcp":{"enabled":false,"port":18788,"token":"","allowedTools":null}})";
  // A bad value is reported before a missing field: the row with "general":5 also lacks profiles
  // and rules, yet its error is about general. The number in a length error is the place of the
  // first needed element. For "[]" it is 1 and not 0, because version at place 0 has a default and
  // profiles at place 1 has none. Field names match exactly, so "Profiles" counts as missing.
  std::vector<std::pair<std::string, std::string>> cases = {
      {kMinimalRoot, minimal_out},
      {with(R"("version":-1)"), "ERR: invalid value: integer `-1`, expected u32"},
      {with(R"("triggers":null)"), "ERR: invalid type: null, expected a sequence"},
      {with(R"("ui_theme":null)"), "ERR: invalid type: null, expected struct UiThemeConfig"},
      {with(R"("mcp":{"port":70000})"), "ERR: invalid value: integer `70000`, expected u16"},
      {R"({"active_profile_id":"x","displays":[],"hotkeys":[],"general":5})",
       "ERR: invalid type: integer `5`, expected struct GeneralConfig"},
      {R"({"profiles":[],"active_profile_id":"x","displays":[],"hotkeys":[]})", "ERR: missing field `rules`"},
      {R"({"Profiles":[],"active_profile_id":"x","rules":[],"displays":[],"hotkeys":[],"general":{"autostart":false,"no_focus_strategy":"Pause","language":"en"}})",
       "ERR: missing field `profiles`"},
      {"[]", "ERR: invalid length 1, expected struct AppConfig with 10 elements"},
      {R"({"profiles":[{"name":"x"}]})", "ERR: missing field `id`"},
  };
  for (auto& [in, out] : cases) EXPECT_EQ(roundtrip<AppConfig>(in), out) << in;

  // An empty tool list must stay an empty list and not turn into null, because null offers every
  // tool. The version is kept as read, even where it differs from kSchemaVersion.
  auto r = json::read<AppConfig>(parse(with(R"("version":2,"mcp":{"allowedTools":[]})")));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->version, 2u);
  ASSERT_TRUE(r->mcp.allowed_tools.has_value());
  EXPECT_TRUE(r->mcp.allowed_tools->empty());
}

// Each field of these two sections has a default, so an empty object and an empty array both read
// as the defaults. McpConfig has four fields, which is why a fifth array element is refused.
TEST(AppConfigJson, SectionsAlone) {
  run_table<McpConfig>({
      {"{}", R"({"enabled":false,"port":18788,"token":"","allowedTools":null})"},
      {"[]", R"({"enabled":false,"port":18788,"token":"","allowedTools":null})"},
      {"[true]", R"({"enabled":true,"port":18788,"token":"","allowedTools":null})"},
      {"[true,1,\"t\",null,5]", "ERR: invalid length 5, expected fewer elements in array"},
      {R"({"allowedTools":["get_settings"]})",
       R"({"enabled":false,"port":18788,"token":"","allowedTools":["get_settings"]})"},
  });
  run_table<UiThemeConfig>(
      {{"{}", R"({"theme":"apple"})"}, {"[]", R"({"theme":"apple"})"}, {R"({"theme":"dark"})", R"({"theme":"dark"})"}});
  // The key is spelled "allowedTools" in the tree as well, unlike the member allowed_tools.
  EXPECT_EQ(json::to_tree(McpConfig::defaults()).dump(),
            R"({"allowedTools":null,"enabled":false,"port":18788,"token":""})");
}

// Pins the whole default configuration in both forms, so a change to a default value, a key or the
// order of a list shows up here and needs both texts updated.
TEST(AppConfigJson, DefaultGoldens) {
  const auto d = AppConfig::defaults();
  EXPECT_EQ(
      json::to_text(d),
      R"({"version":1,"profiles":[{"id":"standard","name":"Standard","intensity":40,"color":[0,0,0],"animation":{"enabled":true,"duration_ms":180},"focus_mode":"SingleWindow","focus_limit":1,"appearance":null}],"active_profile_id":"standard","rules":[],"displays":[],"hotkeys":[{"action":"Toggle","accelerator":"Control+Alt+Super+H","enabled":true},{"action":"TempReveal","accelerator":"","enabled":false}],"general":{"autostart":false,"no_focus_strategy":"KeepLastWindow","reveal_modifier":"Ctrl+Alt","language":"en","follow_system_appearance":false,"start_minimized":false,"pause_on_system_view":true},"triggers":[{"id":"preset-night-on","name":"Night auto-dim","enabled":true,"trigger":{"TimeOfDay":{"time":"22:00"}},"action":{"SetEnabled":{"enabled":true}}},{"id":"preset-morning-off","name":"Morning auto-restore","enabled":true,"trigger":{"TimeOfDay":{"time":"07:00"}},"action":{"SetEnabled":{"enabled":false}}},{"id":"preset-dark-dim","name":"Dim on dark mode","enabled":true,"trigger":{"Appearance":{"dark":true}},"action":{"SetIntensity":{"intensity":35}}},{"id":"preset-rest-remind","name":"Rest reminder","enabled":true,"trigger":{"Interval":{"every_min":20}},"action":"RemindBreak"},{"id":"preset-rest-force","name":"Force break","enabled":true,"trigger":{"Interval":{"every_min":60}},"action":{"ForceBreak":{"duration_min":5}}}],"ui_theme":{"theme":"apple"},"mcp":{"enabled":false,"port":18788,"token":"","allowedTools":null}})");
  // Keys are sorted at each level of the tree, but arrays keep their order, so the profiles,
  // hotkeys and triggers stand as they do in the text form.
  EXPECT_EQ(
      json::to_tree(d).dump(),
      R"({"active_profile_id":"standard","displays":[],"general":{"autostart":false,"follow_system_appearance":false,"language":"en","no_focus_strategy":"KeepLastWindow","pause_on_system_view":true,"reveal_modifier":"Ctrl+Alt","start_minimized":false},"hotkeys":[{"accelerator":"Control+Alt+Super+H","action":"Toggle","enabled":true},{"accelerator":"","action":"TempReveal","enabled":false}],"mcp":{"allowedTools":null,"enabled":false,"port":18788,"token":""},"profiles":[{"animation":{"duration_ms":180,"enabled":true},"appearance":null,"color":[0,0,0],"focus_limit":1,"focus_mode":"SingleWindow","id":"standard","intensity":40,"name":"Standard"}],"rules":[],"triggers":[{"action":{"SetEnabled":{"enabled":true}},"enabled":true,"id":"preset-night-on","name":"Night auto-dim","trigger":{"TimeOfDay":{"time":"22:00"}}},{"action":{"SetEnabled":{"enabled":false}},"enabled":true,"id":"preset-morning-off","name":"Morning auto-restore","trigger":{"TimeOfDay":{"time":"07:00"}}},{"action":{"SetIntensity":{"intensity":35}},"enabled":true,"id":"preset-dark-dim","name":"Dim on dark mode","trigger":{"Appearance":{"dark":true}}},{"action":"RemindBreak","enabled":true,"id":"preset-rest-remind","name":"Rest reminder","trigger":{"Interval":{"every_min":20}}},{"action":{"ForceBreak":{"duration_min":5}},"enabled":true,"id":"preset-rest-force","name":"Force break","trigger":{"Interval":{"every_min":60}}}],"ui_theme":{"theme":"apple"},"version":1})");
  // The tree reads back into the same record.
  auto back = json::read<AppConfig>(json::to_tree(d));
  // Reading finds fields by name, so the sorted keys make no difference. The assertion guards the
  // access to the value that follows.
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, d);
}

// Covers the cases where a lookup could pick the wrong entry: two profiles with one id, an id that
// differs only in letter case, and an empty list.
TEST(AppConfig, Lookups) {
  auto c = AppConfig::defaults();
  // The copy keeps the id "standard" and changes only the name, so the name shows which of the two
  // was found.
  Profile dup = Profile::defaults();
  dup.name = "Second";
  c.profiles.push_back(dup);
  ASSERT_NE(c.active_profile(), nullptr);
  EXPECT_EQ(c.active_profile()->name, "Standard");
  // "Standard" is the profile's name; the id is "standard", so neither a search by name nor one
  // that ignores case may succeed.
  c.active_profile_id = "Standard";
  EXPECT_EQ(c.active_profile(), nullptr);
  // With the list empty, even the id of the default profile must give a null pointer.
  c.profiles.clear();
  c.active_profile_id = "standard";
  EXPECT_EQ(c.active_profile(), nullptr);
  c.displays = {DisplayConfig{"Screen-1", true, {}, {}, {}}};
  EXPECT_NE(c.display_config("Screen-1"), nullptr);
  EXPECT_EQ(c.display_config("screen-1"), nullptr);
}

// Each row replaces the profiles and the active id of a usable configuration, then checks the
// reported change, the list and the id that result.
TEST(AppConfig, EnsureActiveProfile) {
  // The active profile is the second in the list, so a function that picked the first one
  // regardless would fail the "usable" row.
  auto usable = AppConfig::defaults();
  Profile work = Profile::defaults();
  work.id = "work";
  work.name = "Work";
  usable.profiles.push_back(work);
  usable.active_profile_id = "work";
  // The state before the call, the sentences it must report, and the ids and active id expected
  // after it.
  struct Case {
    std::string name;
    std::vector<Profile> profiles;
    std::string active;
    std::vector<std::string_view> changed;
    std::vector<std::string> ids_after;
    std::string active_after;
  };
  // "Work" does not match "work", so the first profile becomes active. With no profiles, the row
  // whose active id is already "standard" still reports a change, because the profile itself had
  // to be added.
  const std::vector<Case> cases = {
      {"usable", usable.profiles, "work", {}, {"standard", "work"}, "work"},
      {"an id that names none", usable.profiles, "gone", {kFirstProfileActive}, {"standard", "work"}, "standard"},
      {"ids differing in case", usable.profiles, "Work", {kFirstProfileActive}, {"standard", "work"}, "standard"},
      {"no profiles", {}, "standard", {kAddedDefaultProfile}, {"standard"}, "standard"},
      {"no profiles, another id", {}, "work", {kAddedDefaultProfile}, {"standard"}, "standard"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each row, so that a repair made in one row does not reach the next.
    auto config = usable;
    config.profiles = c.profiles;
    config.active_profile_id = c.active;
    // The call changes config in place, and the checks below look at the result. A correct report
    // alone would not show that the repair was made.
    EXPECT_EQ(ensure_active_profile(config), c.changed);
    std::vector<std::string> ids;
    for (const auto& p : config.profiles) ids.push_back(p.id);
    EXPECT_EQ(ids, c.ids_after);
    EXPECT_EQ(config.active_profile_id, c.active_after);
    ASSERT_NE(config.active_profile(), nullptr);
    // The rest is kept.
    EXPECT_EQ(config.hotkeys, usable.hotkeys);
    // Together with the hotkeys this shows that a repair touches only the profiles and the active
    // id.
    EXPECT_EQ(config.triggers, usable.triggers);
  }
}

// Every variant of every enumeration survives a round trip through both forms.
TEST(EnumJson, RoundTripEveryVariant) {
  // Takes the value through the tree and through the text separately. Both results are tested for
  // success before either is read, since the && stops at the first failure. The parse of the
  // written text is used unchecked, as to_text has to give valid JSON.
  auto both = [](const auto& v) {
    using T = std::remove_cvref_t<decltype(v)>;
    auto from_tree = json::read<T>(json::to_tree(v));
    auto from_text = json::read<T>(*json::parse(json::to_text(v)));
    return from_tree && from_text && *from_tree == v && *from_text == v;
  };
  // The variants are listed by hand, so a new one is covered only after it is added to its list
  // here.
  for (auto v : {FocusMode::SingleWindow, FocusMode::WholeApp}) EXPECT_TRUE(both(v));
  for (auto v : {ProfileAppearance::Light, ProfileAppearance::Dark}) EXPECT_TRUE(both(v));
  for (auto v : {ProfileTemplate::Standard, ProfileTemplate::EyeCare}) EXPECT_TRUE(both(v));
  for (auto v : {RuleType::DimExempt, RuleType::PauseWhenFrontmost}) EXPECT_TRUE(both(v));
  for (auto v : {DisplayMode::PerDisplayFocus, DisplayMode::DimUnfocusedOnly}) EXPECT_TRUE(both(v));
  for (auto v : {NoFocusStrategy::KeepLastWindow, NoFocusStrategy::Pause, NoFocusStrategy::DimAll})
    EXPECT_TRUE(both(v));
  using H = HotkeyAction;
  // Variants with data need a sample value, such as "p-1" for the profile id; the value must come
  // back equal, not just the variant.
  for (auto v :
       {H{H::Toggle{}}, H{H::IntensityUp{}}, H{H::IntensityDown{}}, H{H::TempReveal{}}, H{H::ActivateProfile{"p-1"}}})
    EXPECT_TRUE(both(v));
  using S = TriggerSource;
  for (auto v : {S{S::TimeOfDay{"22:00"}}, S{S::Interval{20}}, S{S::Appearance{true}}}) EXPECT_TRUE(both(v));
  using A = TriggerAction;
  // Covers the action without data, written as a plain string, next to those with fields, written
  // as objects.
  for (auto v : {A{A::SetEnabled{true}}, A{A::ActivateProfile{"p"}}, A{A::SetIntensity{35}}, A{A::RemindBreak{}},
                 A{A::ForceBreak{5}}})
    EXPECT_TRUE(both(v));
}

// Coordinates and the scale are floating point and must keep a fraction even when whole: 1512 is
// written as 1512.0. A display without a name is written with null, so the key is present either
// way.
TEST(DisplayInfoJson, WrittenWithFractionsAndNullName) {
  displays::DisplayInfo d{"1", {0, 0, 1512, 982}, true, 2.0, std::nullopt};
  EXPECT_EQ(
      json::to_text(d),
      R"({"id":"1","frame":{"x":0.0,"y":0.0,"width":1512.0,"height":982.0},"is_primary":true,"scale_factor":2.0,"name":null})");
  displays::DisplayInfo e = d;
  EXPECT_EQ(d, e);
  // NaN is not equal to itself, so a record with one such coordinate does not even equal itself.
  // Code that compares two records to find a change would see one each time.
  e.frame.x = std::nan("");
  EXPECT_FALSE(e == e);
}

}  // namespace
}  // namespace tessmar::core::config
