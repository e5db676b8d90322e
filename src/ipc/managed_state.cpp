/*
 * Keeps the engine handle and the MCP state behind one mutex, so that they can be registered while
 * commands look them up. The getters return copies made under the lock, which the caller uses
 * without holding it. The lookups ask again on each call, so they also see a value registered
 * after they were made.
 */
#include "ipc/managed_state.hpp"

#include <fmt/format.h>

namespace tessmar::ipc {

std::string state_not_managed(std::string_view field, std::string_view command) {
  return fmt::format(
      "state not managed for field `{}` on command `{}`. You must call `.manage()` before using this command", field,
      command);
}

void ManagedState::manage_engine(platform::engine_channel::EngineHandle handle) {
  std::lock_guard lock(mutex_);
  engine_ = std::move(handle);
}

void ManagedState::manage_mcp(std::shared_ptr<McpCommands> mcp) {
  std::lock_guard lock(mutex_);
  mcp_ = std::move(mcp);
}

std::optional<platform::engine_channel::EngineHandle> ManagedState::engine() const {
  std::lock_guard lock(mutex_);
  return engine_;
}

std::shared_ptr<McpCommands> ManagedState::mcp() const {
  std::lock_guard lock(mutex_);
  return mcp_;
}

InjectedState ManagedState::lookups() {
  return {[this] { return engine(); }, [this] { return mcp(); }};
}

}  // namespace tessmar::ipc
