#pragma once
// The command bodies that other parts of the program provide: locale,
// diagnostics, analytics opt-out and the MCP server. The router reaches
// them only through these interfaces; a service this build does not have
// answers `not_available`.

#include <memory>
#include <string>
#include <string_view>

#include "ipc/answer.hpp"
#include "platform/app_handle.hpp"
#include "platform/engine_channel/engine_handle.hpp"
#include "result.hpp"

namespace tessmar::ipc {

// "{command} is not available in this build"
std::string not_available(std::string_view command);

// "normalize_locale", "detect_system_language".
class LocaleService {
 public:
  virtual ~LocaleService() = default;
  // One of the page's languages for a locale tag.
  virtual Result<std::string> normalize_locale(std::string_view locale) = 0;
  // The page's language for the system's locale.
  virtual Result<std::string> detect_system_language() = 0;
};

// "write_frontend_error_command", "get_path_info", "export_logs_command".
class DiagnosticsService {
 public:
  virtual ~DiagnosticsService() = default;
  // Appends the page's error text to the crash and front-end error log.
  virtual Result<void> write_frontend_error(std::string_view error) = 0;
  // The `PathInfo` record in its JSON form.
  virtual Result<JsonValue> path_info(platform::AppHandle& app) = 0;
  // Builds the log archive; its path.
  virtual Result<std::string> export_logs(platform::AppHandle& app) = 0;
};

// "get_analytics_enabled", "set_analytics_enabled".
class AnalyticsFlag {
 public:
  virtual ~AnalyticsFlag() = default;
  virtual Result<bool> analytics_enabled(platform::AppHandle& app) = 0;
  virtual Result<void> set_analytics_enabled(platform::AppHandle& app, bool enabled) = 0;
};

// What "mcp_status" and "mcp_rotate_token" need of the MCP state (the
// injected parameter `mcpState`). Found through the router's injected-state
// lookup once the set-up step has registered the MCP state; until then both
// commands answer the "state not managed" text for `mcpState`.
class McpCommands {
 public:
  virtual ~McpCommands() = default;
  // The object `enabled`, `port`, `running`, `tokenSet` (never the token).
  virtual Result<JsonValue> mcp_status(const platform::engine_channel::EngineHandle& handle) = 0;
  // Stores a new token, reconciles the server; the new token.
  virtual Result<std::string> mcp_rotate_token(platform::AppHandle& app,
                                               const platform::engine_channel::EngineHandle& handle) = 0;
};

// Each member may stay empty: its commands then answer `not_available`.
struct CommandServices {
  std::shared_ptr<LocaleService> locale;
  std::shared_ptr<DiagnosticsService> diagnostics;
  std::shared_ptr<AnalyticsFlag> analytics;
};

}  // namespace tessmar::ipc
