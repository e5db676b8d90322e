/*
 * Connects the MCP commands and the MCP server's context to the engine handle. `McpStateCommands`
 * keeps only the shared MCP state and the version; it builds the port anew from the handle passed
 * to each call. Engine errors go back to the caller with their text unchanged.
 */
#include "ipc/mcp_port.hpp"

namespace tessmar::ipc {

commands::mcp::McpEnginePort mcp_engine_port(const platform::engine_channel::EngineHandle& handle) {
  return {[handle] { return handle.config(); },
          [handle](core::config::McpConfig mcp) -> Result<void> {
            // Only the error of the edit is passed on. The outcome of a successful one is dropped,
            // and no follow-up work is started here.
            auto outcome = handle.apply_op(core::ops::ConfigOp{core::ops::ConfigOp::SetMcp{std::move(mcp)}});
            if (!outcome) return fail(std::move(outcome.error()));
            return {};
          }};
}

infra::mcp::McpContext mcp_context(const platform::engine_channel::EngineHandle& handle, std::string app_version) {
  // The callback holds its own copy of the handle and reads the settings at each call, so later
  // edits are seen.
  return {[handle] { return handle.config(); }, std::move(app_version), {}};
}

McpStateCommands::McpStateCommands(std::shared_ptr<infra::mcp::McpState> state, std::string app_version)
    : state_(std::move(state)), app_version_(std::move(app_version)) {}

Result<JsonValue> McpStateCommands::mcp_status(const platform::engine_channel::EngineHandle& handle) {
  auto status = commands::mcp::mcp_status(mcp_engine_port(handle), *state_);
  if (!status) return fail(std::move(status.error()));
  return JsonValue{status->dump()};
}

Result<std::string> McpStateCommands::mcp_rotate_token(platform::AppHandle&,
                                                       const platform::engine_channel::EngineHandle& handle) {
  return commands::mcp::mcp_rotate_token(mcp_engine_port(handle), mcp_context(handle, app_version_), *state_);
}

}  // namespace tessmar::ipc
