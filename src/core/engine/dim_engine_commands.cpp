// The commands: on/off, intensity, hold-to-reveal, end of a forced break,
// profile activation, displays.
#include <algorithm>

#include "core/engine/dim_engine.hpp"
#include "core/rules/has_rule.hpp"
#include "log/log.hpp"

namespace tessmar::core::engine {

void DimEngine::end_force_break() {
  if (!force_break_end_) return;
  force_break_end_.reset();
  if (enabled_) {
    pause_reason_.reset();
    show(shown_now().target, animation_flag());
  } else {
    hide_overlays(false);
  }
  log::info(kLogTarget, "automation: force break ended");
}

// Dimming off: forget the last window and process, so the next focus counts
// as a change of application, and hide the overlays.
void DimEngine::switch_off() {
  enabled_ = false;
  pause_reason_.reset();
  last_wid_.reset();
  last_pid_.reset();
  hide_overlays(animation_flag());
}

void DimEngine::set_enabled(bool on) {
  end_force_break();
  if (!on) {
    if (!enabled_) return;
    switch_off();
    return;
  }
  if (enabled_) return;
  enabled_ = true;
  // Nothing to show (no window focused yet): the overlays stay hidden until
  // the next focus event.
  if (restore_shown()) pause_reason_.reset();
}

void DimEngine::set_intensity(std::uint8_t value) {
  end_force_break();
  const std::uint8_t capped = std::min<std::uint8_t>(value, 100);
  intensity_ = capped;
  if (value == 0) {
    switch_off();
    return;
  }
  const bool was_enabled = enabled_;
  enabled_ = true;
  driver_->set_intensity(capped);
  if (was_enabled) {
    if (overlays_hidden_) return;
    show(shown_now().target, false);
    return;
  }
  restore_shown();
}

void DimEngine::set_temp_reveal(bool pressed) {
  if (pressed == temp_reveal_) return;
  temp_reveal_ = pressed;
  if (pressed) {
    hide_overlays(false);
    return;
  }
  if (force_break_end_) {
    // The break goes on: everything is dimmed again.
    show(std::nullopt, animation_flag());
    return;
  }
  if (enabled_ && !pause_reason_) restore_shown();
}

Result<void> DimEngine::set_active_profile(std::string_view id) {
  const config::Profile* found = nullptr;
  for (const auto& p : settings_.profiles) {
    if (p.id == id) {
      found = &p;
      break;
    }
  }
  if (!found) return fail("unknown profile: " + std::string(id));
  settings_.active_profile_id = found->id;
  intensity_ = found->intensity;
  if (!enabled_) enabled_ = true;
  apply_fade_duration();
  driver_->set_intensity(intensity_);
  reconcile();
  if (restore_shown()) {  // all dimmed while a forced break runs
    pause_reason_.reset();
  } else if (force_break_end_) {
    // Every display stays dimmed until the break ends, the reconciled overlays too.
    show(std::nullopt, animation_flag());
  }
  return {};
}

Result<void> DimEngine::set_active_profile_by_name(std::string_view name) {
  for (const auto& p : settings_.profiles) {
    if (rules::ascii_iequal(p.name, name)) {
      std::string id = p.id;
      return set_active_profile(id);
    }
  }
  return fail("unknown profile name: " + std::string(name));
}

void DimEngine::set_display_enabled(std::string_view display_id, bool enabled) {
  auto it = std::find_if(settings_.displays.begin(), settings_.displays.end(),
                         [&](const config::DisplayConfig& d) { return d.display_id == display_id; });
  if (it != settings_.displays.end()) {
    it->enabled = enabled;
  } else {
    config::DisplayConfig dc;
    dc.display_id = std::string(display_id);
    dc.enabled = enabled;
    settings_.displays.push_back(std::move(dc));
  }
  reconcile_and_refresh();
}

void DimEngine::on_displays_changed(std::vector<displays::DisplayInfo> displays) {
  displays_ = std::move(displays);
  reconcile_and_refresh();
}

}  // namespace tessmar::core::engine
