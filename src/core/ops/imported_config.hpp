#pragma once
// The seven sections of a settings export file that an import applies.

#include <string>
#include <vector>

#include "core/config/app_config.hpp"

namespace tessmar::core::ops {

// Read only, never written: the import replaces these sections and keeps the
// settings' version, ui_theme and mcp.
struct ImportedConfig {
  std::vector<config::Profile> profiles;
  std::string active_profile_id;
  std::vector<config::AppRule> rules;
  std::vector<config::DisplayConfig> displays;
  std::vector<config::HotkeyBinding> hotkeys;
  config::GeneralConfig general;
  std::vector<config::AutomationTrigger> triggers;
  bool operator==(const ImportedConfig&) const = default;
};

}  // namespace tessmar::core::ops
