#include "ipc/mcp_port.hpp"

namespace tessmar::ipc {

commands::mcp::McpEnginePort mcp_engine_port(platform::engine_channel::EngineHandle handle) {
  return {[handle] { return handle.config(); },
          [handle](core::config::McpConfig mcp) -> Result<void> {
            auto outcome = handle.apply_op(core::ops::ConfigOp{core::ops::ConfigOp::SetMcp{std::move(mcp)}});
            if (!outcome) return fail(std::move(outcome.error()));
            return {};
          }};
}

infra::mcp::McpContext mcp_context(platform::engine_channel::EngineHandle handle, std::string app_version) {
  return {[handle] { return handle.config(); }, std::move(app_version), {}};
}

}  // namespace tessmar::ipc
