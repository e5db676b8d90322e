#pragma once
// How the MCP server reads the settings: one round trip to the engine thread
// per call (at most its reply time limit). The shell fills it from the engine
// handle; tests fill it with fakes.

#include <functional>

#include "core/config/app_config.hpp"
#include "result.hpp"

namespace tessmar::infra::mcp {

// The engine's current settings, or its error text ("engine stopped",
// "engine reply timeout"). Called from the server's worker threads.
using SettingsReader = std::function<Result<core::config::AppConfig>()>;

}  // namespace tessmar::infra::mcp
