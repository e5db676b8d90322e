#pragma once
// The MCP server and the MCP commands, wired to the engine handle.

#include <memory>
#include <string>

#include "commands/mcp/mcp_commands.hpp"
#include "infra/mcp/lifecycle.hpp"
#include "ipc/command_services.hpp"
#include "platform/engine_channel/engine_handle.hpp"

namespace tessmar::ipc {

// Reads the settings through the handle; stores the `mcp` section with the settings edit `set_mcp`.
commands::mcp::McpEnginePort mcp_engine_port(const platform::engine_channel::EngineHandle& handle);

// What every MCP server of the program is built from: the settings read
// through the handle, and the application's version.
infra::mcp::McpContext mcp_context(const platform::engine_channel::EngineHandle& handle, std::string app_version);

// The router's "mcp_status" and "mcp_rotate_token" on the program's MCP state.
class McpStateCommands final : public McpCommands {
 public:
  McpStateCommands(std::shared_ptr<infra::mcp::McpState> state, std::string app_version);

  Result<JsonValue> mcp_status(const platform::engine_channel::EngineHandle& handle) override;
  Result<std::string> mcp_rotate_token(platform::AppHandle& app,
                                       const platform::engine_channel::EngineHandle& handle) override;

 private:
  std::shared_ptr<infra::mcp::McpState> state_;
  std::string app_version_;
};

}  // namespace tessmar::ipc
