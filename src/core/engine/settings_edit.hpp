#pragma once
// The settings side of a settings edit: checks the edit against the settings
// and changes them. The engine adds the steps that touch its own state and the
// overlays (DimEngine::apply_op).

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/config/app_config.hpp"
#include "core/ops/config_op.hpp"
#include "result.hpp"

namespace tessmar::core::engine {

// What the engine does after the settings were changed, and what the outcome
// reports.
struct EditEffect {
  bool common_tail = true;                 // fade duration, reconcile, retarget
  std::optional<std::uint8_t> intensity;   // run the set-intensity command with this value
  std::optional<config::Profile> profile;  // the profile made
  std::optional<config::AppRule> rule;     // the rule made
  bool hotkeys_changed = false;
  bool general_changed = false;
};

// Runs every check of the edit first; on an error `settings` is untouched.
Result<EditEffect> edit_settings(config::AppConfig& settings, ops::ConfigOp op);

// Two accelerators match: same bytes once ASCII A-Z are folded to a-z; no
// trimming.
bool accelerators_match(std::string_view a, std::string_view b);

}  // namespace tessmar::core::engine
