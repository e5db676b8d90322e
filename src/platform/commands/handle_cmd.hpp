#pragma once
// Runs one user command against the engine on the engine thread: tracks the
// command's usage event first, then runs the engine operation, emits the
// break events to the settings page, and answers whether the stored settings
// changed (the engine thread then saves them).

#include <string_view>

#include "core/engine/dim_engine.hpp"
#include "log/targets.hpp"
#include "platform/app_handle.hpp"
#include "platform/commands/user_cmd.hpp"

namespace tessmar::platform::commands {

inline constexpr std::string_view kLogTarget = log::targets::kPlatform;

// True when the settings changed and must be saved: profile activation (also
// a failed one), display toggles, appearance changes, a tick whose triggers
// changed the settings and every end of a forced break. Switching dimming and intensity changes are not
// saved: dimming is on at every start with the active profile's intensity.
// No command reports an error: the only ones (profile activation) are logged
// as warnings. Runs only on the engine thread.
bool handle_cmd(core::engine::DimEngine& engine, AppHandle& app, const UserCmd& cmd);

}  // namespace tessmar::platform::commands
