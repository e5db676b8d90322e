/*
 * Serves the MCP tools from one fixed table. The constructor turns the allowed-tools list into a
 * set of disabled names, and both the listing and the calls consult that set. A call is sent by
 * name to the function of its tool. A tool that fails still answers with a result, marked isError;
 * an RpcError is kept for names that are not offered.
 */
#include "infra/mcp/tools.hpp"

#include <algorithm>
#include <array>

#include "core/json/json.hpp"

namespace tessmar::infra::mcp {
namespace {

using nlohmann::json;

// The schema is held as a function because a json object cannot be part of a constexpr table. Each
// function builds its schema on the first call and returns the same object from then on.
struct ToolSpec {
  std::string_view name;
  std::string_view description;
  const json& (*input_schema)();
};

const json& ping_schema() {
  static const json schema = {
      {"$schema", "https://json-schema.org/draft/2020-12/schema"},
      {"type", "object"},
      {"properties", {{"text", {{"type", "string"}, {"description", "要回显的文本"}}}}},
      {"required", json::array({"text"})},
  };
  return schema;
}

const json& empty_object_schema() {
  static const json schema = {{"type", "object"}, {"properties", json::object()}};
  return schema;
}

// In the order the router adds them.
constexpr std::array<ToolSpec, 2> kTools{{
    {"ping", "连通性测试：原样返回传入文本", &ping_schema},
    {"get_settings", "返回当前应用设置快照（ui_theme 与 mcp 配置，token 不泄露）", &empty_object_schema},
}};

json text_result(std::string text, bool is_error) {
  return {{"content", json::array({{{"type", "text"}, {"text", std::move(text)}}})}, {"isError", is_error}};
}

// "text" read from the arguments, or the reader's complaint.
Result<std::string> ping_text(const ToolArguments& args) {
  if (!args.value) return fail("missing field `text`");
  const json& v = *args.value;
  if (!v.is_object()) return fail("invalid type: " + core::json::describe(v) + ", expected struct PingParams");
  // A parsed object holds each key once, so a repeat shows only in `duplicate_keys`. It is tested
  // before the value: {"text":5,"text":"a"} is reported as a duplicate, not as a wrong type.
  if (args.duplicate_keys.contains("text")) return fail("duplicate field `text`");
  const auto it = v.find("text");
  if (it == v.end()) return fail("missing field `text`");
  if (!it->is_string()) return fail("invalid type: " + core::json::describe(*it) + ", expected a string");
  return it->get<std::string>();
}

json ping(const ToolArguments& args) {
  auto text = ping_text(args);
  if (!text) return text_result("failed to deserialize parameters: " + text.error(), true);
  return text_result(std::move(*text), false);
}

json get_settings(const SettingsReader& read_settings) {
  auto cfg = read_settings();
  if (!cfg) return text_result(cfg.error(), true);
  auto text = settings_snapshot_text(*cfg);
  if (!text) return text_result(text.error(), true);
  return text_result(std::move(*text), false);
}

}  // namespace

bool protocol_version_supported(std::string_view version) {
  return std::ranges::find(kProtocolVersions, version) != std::end(kProtocolVersions);
}

// When the version is supported, the result is the caller's own view, so the text behind it must
// outlive the result.
std::string_view negotiate_protocol_version(std::string_view requested) {
  return protocol_version_supported(requested) ? requested : kProtocolVersions[0];
}

json initialize_result(std::string_view protocol_version, std::string_view server_version) {
  return {
      {"protocolVersion", protocol_version},
      {"capabilities", {{"tools", json::object()}}},
      {"serverInfo", {{"name", kServerName}, {"version", server_version}}},
      {"instructions", kInstructions},
  };
}

McpServer::McpServer(SettingsReader read_settings, std::optional<std::vector<std::string>> allowed_tools)
    : read_settings_(std::move(read_settings)) {
  // No list leaves `disabled_` empty, so both tools are offered. An empty list disables both, and
  // a listed name that is not in the table has no effect.
  if (!allowed_tools) return;
  const std::set<std::string, std::less<>> allowed(allowed_tools->begin(), allowed_tools->end());
  for (const auto& tool : kTools)
    if (!allowed.contains(tool.name)) disabled_.emplace(tool.name);
}

json McpServer::list_tools() const {
  std::vector<const ToolSpec*> offered;
  for (const auto& tool : kTools)
    if (!disabled_.contains(tool.name)) offered.push_back(&tool);
  std::ranges::sort(offered, {}, &ToolSpec::name);
  json tools = json::array();
  for (const ToolSpec* t : offered)
    tools.push_back({{"name", t->name}, {"description", t->description}, {"inputSchema", t->input_schema()}});
  return {{"tools", std::move(tools)}};
}

std::variant<json, RpcError> McpServer::call_tool(std::string_view name, const ToolArguments& args) const {
  // A disabled tool gets the same answer as an unknown one, so the client cannot tell the two
  // apart.
  if (disabled_.contains(name)) return RpcError{kInvalidParams, std::string(kToolNotFound)};
  if (name == "ping") return ping(args);
  if (name == "get_settings") return get_settings(read_settings_);
  return RpcError{kInvalidParams, std::string(kToolNotFound)};
}

Result<std::string> settings_snapshot_text(const core::config::AppConfig& cfg) {
  const auto& mcp = cfg.mcp;
  // Of the token only whether it is set goes in. A missing allowed-tools list is written as null
  // and an empty one as [], because the first allows every tool and the second none.
  json snapshot = {
      {"mcp",
       {{"enabled", mcp.enabled},
        {"port", mcp.port},
        {"token_set", !mcp.token.empty()},
        {"allowed_tools", mcp.allowed_tools ? json(*mcp.allowed_tools) : json(nullptr)}}},
      {"ui_theme", core::json::to_tree(cfg.ui_theme)},
  };
  try {
    // The strict handler throws on text that is not valid UTF-8, such as a theme name holding the
    // byte 0xFF. The catch turns that into a failed Result, which get_settings answers as a tool
    // error.
    return snapshot.dump(2, ' ', false, json::error_handler_t::strict);
  } catch (const json::exception& e) {
    return fail(e.what());
  }
}

}  // namespace tessmar::infra::mcp
