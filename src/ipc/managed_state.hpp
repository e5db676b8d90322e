#pragma once
// The shared state that commands receive without the page sending it: the
// engine handle and the MCP state, registered by the set-up step once they
// exist. Commands that need a value not yet registered answer
// `state_not_managed`. The router looks them up through `InjectedState`,
// which the application fills from its own shared state; ManagedState is a
// holder for callers without one (tests, tools).

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "ipc/command_services.hpp"
#include "platform/engine_channel/engine_handle.hpp"

namespace tessmar::ipc {

// "state not managed for field `{field}` on command `{command}`. You must
// call `.manage()` before using this command"
std::string state_not_managed(std::string_view field, std::string_view command);

struct InjectedState {
  // The registered engine handle; none before the set-up step registers it.
  std::function<std::optional<platform::engine_channel::EngineHandle>()> engine_handle;
  // The registered MCP state; null before it is registered.
  std::function<std::shared_ptr<McpCommands>()> mcp_state;
};

class ManagedState {
 public:
  void manage_engine(platform::engine_channel::EngineHandle handle);
  void manage_mcp(std::shared_ptr<McpCommands> mcp);

  std::optional<platform::engine_channel::EngineHandle> engine() const;
  std::shared_ptr<McpCommands> mcp() const;

  // Lookups into this holder; it must outlive them.
  InjectedState lookups();

 private:
  mutable std::mutex mutex_;
  std::optional<platform::engine_channel::EngineHandle> engine_;
  std::shared_ptr<McpCommands> mcp_;
};

}  // namespace tessmar::ipc
