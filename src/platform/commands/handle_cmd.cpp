/*
 * Turns a queued user command into calls on the dimming engine and requests to the application
 * shell. handle_cmd visits the command's variant with Runner, and the overload for the held kind
 * does the work and answers whether the settings must be saved. Runner holds only references to
 * the engine and the shell, so nothing carries over from one command to the next. A command kind
 * without an overload does not compile.
 */
#include "platform/commands/handle_cmd.hpp"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "core/config/profile.hpp"
#include "log/log.hpp"

namespace tessmar::platform::commands {

namespace {

using core::engine::DimEngine;
using core::engine::TickEvent;
using nlohmann::json;

void track(AppHandle& app, std::string_view name, std::optional<json> properties = std::nullopt) {
  app.tracker().track(name, std::move(properties));
}

// Builds the properties of a usage event: one_key("delta", -5) gives {"delta":-5}.
json one_key(std::string_view key, json value) {
  json object = json::object();
  object[std::string(key)] = std::move(value);
  return object;
}

// The payload must be JSON text, so 5 minutes go out as 5 and events without data as null. The
// last branch takes whatever is left, so a new event kind needs its own branch before it.
void emit_tick_event(AppHandle& app, const TickEvent& event) {
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, TickEvent::RestBreakRemind>) {
          app.emit("rest-break-remind", "null");
        } else if constexpr (std::is_same_v<E, TickEvent::ForceBreakStart>) {
          app.emit("force-break-start", std::to_string(e.minutes));
        } else {
          app.emit("force-break-end", "null");
        }
      },
      event.value);
}

struct Runner {
  DimEngine& engine;
  AppHandle& app;

  bool operator()(const UserCmd::Toggle&) const {
    track(app, "dim_toggle");
    engine.set_enabled(!engine.enabled());
    return false;
  }
  bool operator()(const UserCmd::SetEnabled& c) const {
    track(app, "dim_set_enabled", one_key("enabled", c.enabled));
    engine.set_enabled(c.enabled);
    return false;
  }
  bool operator()(const UserCmd::SetIntensity& c) const {
    track(app, "dim_intensity", one_key("intensity", c.value));
    engine.set_intensity(c.value);
    return false;
  }
  bool operator()(const UserCmd::AdjustIntensity& c) const {
    track(app, "dim_intensity_delta", one_key("delta", c.delta));
    // Added as int so that the sum can leave the range of a byte before it is clamped: 3 with a
    // delta of -5 gives -2 and becomes 0, and 98 with +5 gives 103 and becomes 100. Cast without
    // the clamp, -2 would wrap to 254.
    const int sum = static_cast<int>(engine.intensity()) + static_cast<int>(c.delta);
    engine.set_intensity(static_cast<std::uint8_t>(std::clamp(sum, 0, int{core::config::kMaxIntensity})));
    return false;
  }
  bool operator()(const UserCmd::ActivateProfile& c) const {
    track(app, "profile_activated", one_key("profile", c.id));
    // A failure is only logged and falls through to the same answer as a success.
    if (auto r = engine.set_active_profile(c.id); !r) {
      log::warn(kLogTarget, "activate profile failed: {}", r.error());
    }
    return true;
  }
  bool operator()(const UserCmd::ActivateProfileByName& c) const {
    track(app, "profile_activated", one_key("profile", c.name));
    if (auto r = engine.set_active_profile_by_name(c.name); !r) {
      log::warn(kLogTarget, "activate profile by name failed: {}", r.error());
    }
    return true;
  }
  bool operator()(const UserCmd::ToggleDisplay& c) const {
    const auto* stored = engine.settings().display_config(c.display_id);
    // A display without stored settings is dimmed (enabled) until now.
    const bool enable = stored ? !stored->enabled : false;
    engine.set_display_enabled(c.display_id, enable);
    return true;
  }
  bool operator()(const UserCmd::TempReveal& c) const {
    track(app, "dim_reveal", one_key("pressed", c.pressed));
    engine.set_temp_reveal(c.pressed);
    return false;
  }
  bool operator()(const UserCmd::SystemAppearance& c) const {
    engine.on_system_appearance(c.dark);
    return true;
  }
  bool operator()(const UserCmd::Tick&) const {
    // Most ticks fire nothing: only one whose triggers changed the settings
    // (a profile switched) writes the store again.
    const core::config::AppConfig before = engine.settings();
    for (const auto& event : engine.tick_time_triggers()) emit_tick_event(app, event);
    // Compares by value with the copy taken before the triggers ran; a reference to the engine's
    // settings could change along with them and hide the difference.
    return engine.settings() != before;
  }
  bool operator()(const UserCmd::EndForceBreak&) const {
    // The event goes out only if a break was running, so a late or repeated end is not announced
    // twice.
    if (engine.force_break_running()) {
      engine.end_force_break();
      app.emit("force-break-end", "null");
    }
    return true;
  }
  bool operator()(const UserCmd::ShowMain&) const {
    // Both requests are only queued, the policy first, so this returns before the window is shown.
    app.set_activation_policy(ActivationPolicy::Regular);
    app.show_main_window();
    return false;
  }
  bool operator()(const UserCmd::Quit&) const {
    app.exit(0);
    return false;
  }
};

}  // namespace

bool handle_cmd(DimEngine& engine, AppHandle& app, const UserCmd& cmd) {
  return std::visit(Runner{engine, app}, cmd.value);
}

}  // namespace tessmar::platform::commands
