#pragma once
// The settings root and its sections.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/display_config.hpp"
#include "core/config/general.hpp"
#include "core/config/hotkeys.hpp"
#include "core/config/profile.hpp"
#include "core/config/rules.hpp"
#include "core/config/triggers.hpp"

namespace tessmar::core::config {

inline constexpr std::uint32_t kSchemaVersion = 1;

struct UiThemeConfig {
  std::string theme = "apple";
  static UiThemeConfig defaults() { return UiThemeConfig{}; }
  bool operator==(const UiThemeConfig&) const = default;
};

struct McpConfig {
  bool enabled = false;
  std::uint16_t port = 18788;
  std::string token;  // empty: none set
  std::optional<std::vector<std::string>> allowed_tools;  // written as "allowedTools"; null offers every tool
  static McpConfig defaults() { return McpConfig{}; }
  bool operator==(const McpConfig&) const = default;
};

struct AppConfig {
  std::uint32_t version = kSchemaVersion;
  std::vector<Profile> profiles;
  std::string active_profile_id;
  std::vector<AppRule> rules;
  std::vector<DisplayConfig> displays;
  std::vector<HotkeyBinding> hotkeys;
  GeneralConfig general;
  std::vector<AutomationTrigger> triggers;
  UiThemeConfig ui_theme;
  McpConfig mcp;

  // First-start settings: the standard profile, the two default bindings and
  // the five preset triggers.
  static AppConfig defaults();
  // The two default hotkey bindings (Toggle on "Control+Alt+Super+H", TempReveal unbound).
  static std::vector<HotkeyBinding> default_hotkeys();

  // The first profile whose id equals active_profile_id byte for byte.
  const Profile* active_profile() const;
  // The first DisplayConfig whose display_id equals the id byte for byte.
  const DisplayConfig* display_config(std::string_view display_id) const;

  bool operator==(const AppConfig&) const = default;
};

// What `ensure_active_profile` changed, one sentence each.
inline constexpr std::string_view kAddedDefaultProfile =
    "the profile list is empty; the default profile is added as the active one";
inline constexpr std::string_view kFirstProfileActive =
    "the active profile id names no profile; the first profile is the active one";

// Settings read from a file may have no active profile (an empty profile
// list, or an active id that names none), and then nothing would be dimmed
// while dimming is on. This makes one active as an import does: an empty
// list gets the default profile, an id that names none takes the first
// profile's. Answers what it changed (nothing for usable settings).
std::vector<std::string_view> ensure_active_profile(AppConfig& config);

}  // namespace tessmar::core::config
