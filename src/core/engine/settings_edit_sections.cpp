// Settings edits of displays, hotkeys, the general settings, the theme, the MCP
// section and the import.
#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "core/config/accelerator.hpp"
#include "core/engine/settings_edit_arms.hpp"
#include "core/text/unicode_space.hpp"

namespace tessmar::core::engine {

using Op = ops::ConfigOp;
using config::AppConfig;

namespace {

// A binding that takes part in conflicts: enabled, with a non-blank accelerator.
bool active_binding(const config::HotkeyBinding& b) { return b.enabled && !text::is_blank(b.accelerator); }

// An active binding must not name a function key past F24: such a text is
// refused before it is stored. Other texts are stored as sent; one that the
// shortcut backends cannot read is only reported as not registered.
Result<void> function_keys_known(const config::HotkeyBinding& b) {
  // Disabled or blank bindings pass unchecked, so a user can still switch off a binding whose text
  // would be refused.
  if (!active_binding(b)) return {};
  return config::check_function_keys(b.accelerator);
}

bool names_profile(const std::vector<config::Profile>& profiles, std::string_view id) {
  return std::any_of(profiles.begin(), profiles.end(), [&](const auto& p) { return p.id == id; });
}

}  // namespace

// ---- displays -------------------------------------------------------------------

Result<EditEffect> edit(AppConfig& s, Op::UpdateDisplay&& o) {
  // Updates or inserts by display id: a display without stored settings gets a new entry, so this
  // edit does not fail.
  auto it = std::find_if(s.displays.begin(), s.displays.end(),
                         [&](const auto& d) { return d.display_id == o.config.display_id; });
  if (it != s.displays.end())
    *it = std::move(o.config);
  else
    s.displays.push_back(std::move(o.config));
  return EditEffect{};
}

Result<EditEffect> edit(AppConfig& s, Op::ResetDisplay&& o) {
  // A display without an entry is already reset, so no match is still success.
  std::erase_if(s.displays, [&](const auto& d) { return d.display_id == o.display_id; });
  return EditEffect{};
}

// ---- hotkeys --------------------------------------------------------------------

Result<EditEffect> edit(AppConfig& s, Op::UpdateHotkey&& o) {
  const auto& sent = o.binding;
  if (active_binding(sent)) {
    // The binding of the same action is skipped because it is the one being replaced; otherwise
    // saving an unchanged accelerator would conflict with itself.
    for (const auto& b : s.hotkeys)
      if (b.enabled && b.action != sent.action && accelerators_match(b.accelerator, sent.accelerator))
        return fail(fmt::format("accelerator conflicts with another binding: {}", b.action.text_form()));
    // The reveal modifier lives in the general settings, outside the hotkey list, and needs its
    // own comparison. UpdateGeneral makes the same check from the other side.
    if (auto preset = s.general.reveal_preset_accelerator(); preset && accelerators_match(*preset, sent.accelerator))
      return fail("accelerator conflicts with the hold-to-reveal modifier");
  }
  if (auto r = function_keys_known(sent); !r) return fail(std::move(r.error()));
  // One entry per action is kept by replacing the stored one; an action not yet in the list is
  // appended.
  auto it = std::find_if(s.hotkeys.begin(), s.hotkeys.end(), [&](const auto& b) { return b.action == sent.action; });
  if (it != s.hotkeys.end())
    *it = std::move(o.binding);
  else
    s.hotkeys.push_back(std::move(o.binding));
  EditEffect e;
  e.hotkeys_changed = true;
  return e;
}

Result<EditEffect> edit(AppConfig& s, Op::ResetHotkeys&&) {
  s.hotkeys = AppConfig::default_hotkeys();
  EditEffect e;
  e.hotkeys_changed = true;
  return e;
}

// ---- general, theme, MCP --------------------------------------------------------

Result<EditEffect> edit(AppConfig& s, Op::UpdateGeneral&& o) {
  // Compares the incoming general settings with the stored hotkeys. A setting without a preset
  // accelerator has nothing to compare, and disabled bindings do not block the change.
  if (auto preset = o.general.reveal_preset_accelerator()) {
    for (const auto& b : s.hotkeys)
      if (b.enabled && accelerators_match(b.accelerator, *preset))
        return fail(fmt::format("reveal modifier conflicts with hotkey binding: {}", b.action.text_form()));
  }
  s.general = std::move(o.general);
  EditEffect e;
  e.general_changed = true;
  return e;
}

Result<EditEffect> edit(AppConfig& s, Op::SetUiTheme&& o) {
  s.ui_theme.theme = std::move(o.theme);
  EditEffect e;
  // The theme leaves the overlays alone, so the caller is told to skip the fade, reconcile and
  // retarget steps.
  e.common_tail = false;
  return e;
}

Result<EditEffect> edit(AppConfig& s, Op::SetMcp&& o) {
  s.mcp = std::move(o.mcp);
  EditEffect e;
  e.common_tail = false;
  return e;
}

// ---- import ---------------------------------------------------------------------

Result<EditEffect> edit(AppConfig& s, Op::ImportConfig&& o) {
  auto& in = o.imported;
  if (in.profiles.empty()) return fail("IMPORT_NO_PROFILES");
  for (const auto& p : in.profiles)
    if (text::is_blank(p.name)) return fail(fmt::format("profile name must not be empty (id: {})", p.id));
  // Starting j at i + 1 looks at each pair once. Two entries for the same action are not a
  // conflict; for different actions the error carries the accelerator as the later entry spells
  // it.
  for (std::size_t i = 0; i < in.hotkeys.size(); ++i) {
    const auto& first = in.hotkeys[i];
    if (!active_binding(first)) continue;
    for (std::size_t j = i + 1; j < in.hotkeys.size(); ++j) {
      const auto& later = in.hotkeys[j];
      if (active_binding(later) && later.action != first.action &&
          accelerators_match(first.accelerator, later.accelerator))
        return fail("IMPORT_HOTKEY_CONFLICT|" + later.accelerator);
    }
  }
  for (const auto& b : in.hotkeys)
    if (auto r = function_keys_known(b); !r) return fail(std::move(r.error()));

  // Broken references are repaired instead of refused. If the import holds profiles "a" and "b"
  // but names "c" as active, "a" becomes active. The front() call relies on the check for an empty
  // list above.
  if (!names_profile(in.profiles, in.active_profile_id)) in.active_profile_id = in.profiles.front().id;
  for (auto& d : in.displays)
    if (d.profile_id && !names_profile(in.profiles, *d.profile_id)) d.profile_id.reset();
  // A trigger that activates a profile the import does not hold is dropped whole, while a display
  // above loses only its override.
  std::erase_if(in.triggers, [&](const config::AutomationTrigger& t) {
    const auto* a = std::get_if<config::TriggerAction::ActivateProfile>(&t.action.value);
    return a && !names_profile(in.profiles, a->profile_id);
  });

  // No failure is returned past this point, so the sections are replaced together. The theme and
  // MCP sections are not assigned and keep their current values.
  s.profiles = std::move(in.profiles);
  s.active_profile_id = std::move(in.active_profile_id);
  s.rules = std::move(in.rules);
  s.displays = std::move(in.displays);
  s.hotkeys = std::move(in.hotkeys);
  s.general = std::move(in.general);
  s.triggers = std::move(in.triggers);

  EditEffect e;
  // The dereference relies on the active id having been made to name an imported profile above.
  // Reading the intensity lets the engine apply the new active profile at once.
  e.intensity = s.active_profile()->intensity;
  e.hotkeys_changed = true;
  e.general_changed = true;
  return e;
}

}  // namespace tessmar::core::engine
