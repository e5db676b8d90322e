/*
 * Builds the default settings with their preset profile, triggers and hotkeys, gives text forms
 * for actions and modes, and finds the active profile or a display's record. The lookups scan the
 * vectors in order and return pointers into them, so a pointer is good only until that vector
 * changes. ensure_active_profile relies on active_profile to tell whether the stored id names a
 * profile.
 */
#include "core/config/app_config.hpp"
#include "core/json/json.hpp"

namespace tessmar::core::config {

// Standard is the default profile unchanged. EyeCare overwrites the look and the focus settings
// but not the id, so adding it beside the default profile needs a new id: lookups take the first
// match.
Profile profile_from_template(ProfileTemplate t) {
  Profile p = Profile::defaults();
  if (t == ProfileTemplate::EyeCare) {
    p.name = "Eye Care";
    p.intensity = 55;
    p.color = {255, 168, 80};
    p.animation = AnimationConfig{true, kDefaultFadeMs};
    p.focus_mode = FocusMode::SingleWindow;
    p.focus_limit = 1;
    p.appearance = std::nullopt;
  }
  return p;
}

// The case numbers follow the order of the alternatives in the variant, so reordering those
// changes the texts. The id is written as a quoted JSON string with its escapes.
std::string HotkeyAction::text_form() const {
  switch (value.index()) {
    case 0: return "Toggle";
    case 1: return "IntensityUp";
    case 2: return "IntensityDown";
    case 3: return "TempReveal";
    default: return "ActivateProfile(" + json::quoted(std::get<ActivateProfile>(value).profile_id) + ")";
  }
}

std::vector<AutomationTrigger> preset_triggers() {
  using S = TriggerSource;
  using A = TriggerAction;
  return {
      {"preset-night-on", "Night auto-dim", true, S{S::TimeOfDay{"22:00"}}, A{A::SetEnabled{true}}},
      {"preset-morning-off", "Morning auto-restore", true, S{S::TimeOfDay{"07:00"}}, A{A::SetEnabled{false}}},
      {"preset-dark-dim", "Dim on dark mode", true, S{S::Appearance{true}}, A{A::SetIntensity{35}}},
      {"preset-rest-remind", "Rest reminder", true, S{S::Interval{20}}, A{A::RemindBreak{}}},
      {"preset-rest-force", "Force break", true, S{S::Interval{60}}, A{A::ForceBreak{5}}},
  };
}

std::string_view text_form(NoFocusStrategy s) {
  switch (s) {
    case NoFocusStrategy::KeepLastWindow: return "KeepLastWindow";
    case NoFocusStrategy::Pause: return "Pause";
    case NoFocusStrategy::DimAll: return "DimAll";
  }
  // Reached only for a value outside the enumerators, such as one made by a cast.
  return "KeepLastWindow";
}

// The match is byte for byte, so "ctrl+alt" falls back to the default. On a match the view points
// into reveal_modifier and must not outlive that string.
std::string_view GeneralConfig::reveal_mode() const {
  if (!reveal_modifier) return kDefaultRevealModifier;
  std::string_view s = *reveal_modifier;
  static constexpr std::string_view modes[] = {"Fn", "Off", "Custom", "Ctrl+Alt", "Ctrl+Shift"};
  for (auto m : modes)
    if (s.size() == m.size() && s == m) return s;
  return kDefaultRevealModifier;
}

// The two presets are modifiers without a key, a form parse_accelerator refuses, so the result is
// not a complete shortcut.
std::optional<std::string_view> GeneralConfig::reveal_preset_accelerator() const {
  auto mode = reveal_mode();
  if (mode == "Ctrl+Shift") return std::string_view("Control+Shift");
  if (mode == "Ctrl+Alt") return std::string_view("Control+Alt");
  return std::nullopt;
}

std::vector<HotkeyBinding> AppConfig::default_hotkeys() {
  return {
      HotkeyBinding{HotkeyAction{HotkeyAction::Toggle{}}, "Control+Alt+Super+H", true},
      HotkeyBinding{HotkeyAction{HotkeyAction::TempReveal{}}, "", false},
  };
}

AppConfig AppConfig::defaults() {
  AppConfig c;
  c.version = kSchemaVersion;
  c.profiles = {Profile::defaults()};
  // Taken from the profile just added, so the id names an entry in the list.
  c.active_profile_id = c.profiles.front().id;
  c.hotkeys = default_hotkeys();
  c.general = GeneralConfig::defaults();
  c.triggers = preset_triggers();
  c.ui_theme = UiThemeConfig::defaults();
  c.mcp = McpConfig::defaults();
  return c;
}

const Profile* AppConfig::active_profile() const {
  for (const auto& p : profiles)
    if (p.id == active_profile_id) return &p;
  return nullptr;
}

// The empty list is handled first because front() on an empty vector is undefined. At most one
// change is made and reported.
std::vector<std::string_view> ensure_active_profile(AppConfig& config) {
  std::vector<std::string_view> changed;
  if (config.profiles.empty()) {
    config.profiles.push_back(Profile::defaults());
    config.active_profile_id = config.profiles.front().id;
    changed.push_back(kAddedDefaultProfile);
  } else if (config.active_profile() == nullptr) {
    config.active_profile_id = config.profiles.front().id;
    changed.push_back(kFirstProfileActive);
  }
  return changed;
}

const DisplayConfig* AppConfig::display_config(std::string_view display_id) const {
  for (const auto& d : displays)
    if (d.display_id == display_id) return &d;
  return nullptr;
}

}  // namespace tessmar::core::config
