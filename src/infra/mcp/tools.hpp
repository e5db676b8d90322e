#pragma once
// What one MCP session serves: the server information of the initialisation
// answer, the tool table narrowed by the allowed-tools setting, and the two
// read-only tools "ping" and "get_settings".

#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "infra/mcp/rpc_error.hpp"
#include "infra/mcp/settings_reader.hpp"

namespace tessmar::infra::mcp {

inline constexpr std::string_view kServerName = "tessmar-mcp";
inline constexpr std::string_view kInstructions =
    "tessmar MCP 服务。示例工具：ping（连通性）、get_settings（只读设置快照）。";
inline constexpr std::string_view kToolNotFound = "tool not found";

// The protocol versions the server speaks, its own (the newest) first.
inline constexpr std::string_view kProtocolVersions[] = {"2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"};
bool protocol_version_supported(std::string_view version);
// The version used on a session: the client's when the server speaks it, else the server's own.
std::string_view negotiate_protocol_version(std::string_view requested);

// The result of "initialize" for the negotiated version: tools as the only
// capability (no list-changed flag), the server's name and version, the instructions.
nlohmann::json initialize_result(std::string_view protocol_version, std::string_view server_version);

// The arguments of one tool call as the request carried them.
struct ToolArguments {
  const nlohmann::json* value = nullptr;  // none: the call had no arguments (or null)
  std::set<std::string> duplicate_keys;   // keys the arguments object held more than once
};

class McpServer {
 public:
  // Without an allowed-tools list every tool is offered; with one (even an
  // empty one) only the tools it names, compared as exact bytes.
  McpServer(SettingsReader read_settings, std::optional<std::vector<std::string>> allowed_tools);

  // {"tools": [...]}: the tools not disabled, by name in byte order, one page.
  nlohmann::json list_tools() const;

  // The tool result ({"content": [...], "isError": b}), or the JSON-RPC error
  // -32602 "tool not found" for a disabled or unknown name. "get_settings"
  // blocks for one engine round trip.
  std::variant<nlohmann::json, RpcError> call_tool(std::string_view name, const ToolArguments& args) const;

 private:
  SettingsReader read_settings_;
  std::set<std::string, std::less<>> disabled_;
};

// The text of "get_settings": the mcp section without its token and the
// theme, pretty-printed with sorted keys. Exposed for tests.
Result<std::string> settings_snapshot_text(const core::config::AppConfig& cfg);

}  // namespace tessmar::infra::mcp
