#pragma once
// What a successful settings edit answers: the settings after it, the item it
// made, and which sections the caller has to act on.

#include <optional>

#include "core/config/app_config.hpp"

namespace tessmar::core::ops {

struct OpOutcome {
  config::AppConfig config;              // the whole live settings after the edit
  std::optional<config::Profile> profile;  // made by create_profile / duplicate_profile
  std::optional<config::AppRule> rule;     // made by create_rule
  bool hotkeys_changed = false;          // the shortcuts must be registered again
  bool general_changed = false;          // launch at login, tray language, reveal mode
  bool operator==(const OpOutcome&) const = default;
};

}  // namespace tessmar::core::ops
