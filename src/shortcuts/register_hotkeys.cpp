/*
 * Turns the settings shortcut and the configured bindings into handlers that each own a copy of
 * the engine handle and send a user command through it. The settings shortcut is registered first,
 * then the bindings in config order. A refused registration is logged and the loop goes on.
 */
#include "shortcuts/register_hotkeys.hpp"
#include "log/targets.hpp"

#include "core/text/unicode_space.hpp"
#include "log/log.hpp"

namespace tessmar::shortcuts {
namespace {

using core::config::HotkeyAction;
using platform::commands::UserCmd;
using platform::engine_channel::EngineHandle;
using platform::shortcuts::ShortcutHandler;
using platform::shortcuts::ShortcutState;

// The command a binding sends on press; TempReveal has press and release.
UserCmd press_command(const HotkeyAction& action) {
  // std::visit needs an overload for every alternative, so a new action type does not compile
  // until it has a command here.
  struct Visit {
    UserCmd operator()(const HotkeyAction::Toggle&) const { return UserCmd::toggle(); }
    UserCmd operator()(const HotkeyAction::IntensityUp&) const { return UserCmd::adjust_intensity(5); }
    UserCmd operator()(const HotkeyAction::IntensityDown&) const { return UserCmd::adjust_intensity(-5); }
    UserCmd operator()(const HotkeyAction::TempReveal&) const { return UserCmd::temp_reveal(true); }
    UserCmd operator()(const HotkeyAction::ActivateProfile& a) const { return UserCmd::activate_profile(a.profile_id); }
  };
  return std::visit(Visit{}, action.value);
}

ShortcutHandler on_press(EngineHandle handle, UserCmd cmd) {
  return [handle = std::move(handle), cmd = std::move(cmd)](std::string_view, ShortcutState state) {
    if (state == ShortcutState::Pressed) handle.send(cmd);
  };
}

ShortcutHandler reveal_handler(EngineHandle handle) {
  return [handle = std::move(handle)](std::string_view, ShortcutState state) {
    // Sends on both edges: a press sends temp_reveal(true) and a release temp_reveal(false), which
    // ends the reveal.
    handle.send(UserCmd::temp_reveal(state == ShortcutState::Pressed));
  };
}

}  // namespace

void register_hotkeys(platform::shortcuts::GlobalShortcuts& shortcuts, const EngineHandle& handle,
                      const core::config::AppConfig& config) {
  if (auto done = shortcuts.register_shortcut(kOpenSettingsAccelerator, on_press(handle, UserCmd::show_main())); !done)
    log::warn(log::targets::kLib, "open-settings shortcut not registered: {}", done.error());

  // The comparison is exact, so a mode such as "custom" leaves reveal bindings out.
  const bool custom_reveal = config.general.reveal_mode() == "Custom";
  for (const auto& binding : config.hotkeys) {
    // Skipped without a warning, since an unset or disabled binding is a normal setting.
    if (!binding.enabled || core::text::is_blank(binding.accelerator)) continue;
    const bool reveal = std::holds_alternative<HotkeyAction::TempReveal>(binding.action.value);
    if (reveal && !custom_reveal) continue;
    // Reveal needs its own handler because on_press ignores the release and the reveal would never
    // be ended.
    ShortcutHandler handler = reveal ? reveal_handler(handle) : on_press(handle, press_command(binding.action));
    if (auto done = shortcuts.register_shortcut(binding.accelerator, std::move(handler)); !done)
      log::warn(log::targets::kLib, "hotkey '{}' not registered: {}", binding.accelerator, done.error());
  }
}

}  // namespace tessmar::shortcuts
