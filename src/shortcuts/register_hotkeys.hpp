#pragma once
// The program's global shortcuts: the fixed "Command+," that shows the
// settings window, and the user's enabled bindings, each turned into a user
// command for the engine. Registration problems are logged as warnings and
// the other shortcuts still register. Main thread; unregistering before a
// re-registration is the caller's.

#include "core/config/app_config.hpp"
#include "platform/engine_channel/engine_handle.hpp"
#include "platform/shortcuts/global_shortcuts.hpp"

namespace tessmar::shortcuts {

inline constexpr std::string_view kOpenSettingsAccelerator = "Command+,";

void register_hotkeys(platform::shortcuts::GlobalShortcuts& shortcuts,
                      const platform::engine_channel::EngineHandle& handle, const core::config::AppConfig& config);

}  // namespace tessmar::shortcuts
