#pragma once
// The snapshot the engine publishes after every message.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/config/profile.hpp"
#include "core/displays/displays.hpp"

namespace tessmar::core::engine {

// Why dimming is paused. Written as the bare variant name.
enum class PauseReason {
  ExemptApp,      // a built-in system process or a PauseWhenFrontmost application is frontmost
  NoFocusPaused,  // no window has focus and the no-focus strategy is Pause
  SystemView,     // the system overview is showing and pausing on it is on
};

// Fields in the order of the JSON form; every key is always written.
struct EngineState {
  bool enabled = true;
  std::uint8_t intensity = config::kDefaultIntensity;
  std::string active_profile_id;
  std::vector<config::Profile> profiles;
  std::optional<PauseReason> pause_reason;
  std::vector<displays::DisplayInfo> displays;
  std::optional<bool> ax_trusted;  // null until the platform has asked the system
  bool presentation = false;       // always false
  bool force_break = false;
  bool operator==(const EngineState&) const = default;
};

// Compact JSON text, keys in declaration order.
std::string to_json_text(const EngineState& state);

}  // namespace tessmar::core::engine
