#pragma once
// The two MCP commands of the settings window's command layer: the status of
// the MCP server, and a new random token followed by a reconcile.

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

#include "core/config/app_config.hpp"
#include "infra/mcp/lifecycle.hpp"
#include "result.hpp"

namespace tessmar::commands::mcp {

// What the MCP commands need of the engine. The shell fills it from the
// engine handle; tests fill it with fakes. Errors ("engine stopped",
// "engine reply timeout", the engine's own text) are handed on unchanged.
struct McpEnginePort {
  std::function<Result<core::config::AppConfig>()> config;
  // The settings edit `set_mcp`: the engine stores the section, saves and emits "config-changed".
  std::function<Result<void>(core::config::McpConfig)> set_mcp;
};

// {"enabled", "port", "running", "tokenSet"} in that (byte) order; never the token.
Result<nlohmann::json> mcp_status(const McpEnginePort& engine, infra::mcp::McpState& state);

// The current `mcp` section with its token replaced.
Result<core::config::McpConfig> patch_mcp_config(const McpEnginePort& engine, std::string token);

// Stores a new random version-4 UUID as the token, reconciles the server and
// answers the token. A failed reconcile answers its error; the token stays stored.
Result<std::string> mcp_rotate_token(const McpEnginePort& engine, const infra::mcp::McpContext& context,
                                     infra::mcp::McpState& state);

}  // namespace tessmar::commands::mcp
