/*
 * Exercises the tool table, the two tools and the version choice of the MCP server. Most tests
 * build an McpServer on a fake settings reader and call it directly. The ping cases go through
 * handle_message instead, because repeated keys must be seen in the raw text before it becomes a
 * tree. Tool failures are expected as results with isError set, and an RpcError only where a tool
 * is not offered.
 */
#include "infra/mcp/tools.hpp"

#include <gtest/gtest.h>

#include "infra/mcp/json_rpc.hpp"
#include "support/case_names.hpp"

namespace tessmar::infra::mcp {
namespace {

using nlohmann::json;
using Names = std::vector<std::string>;

// The reader keeps its own copy of `cfg` and returns it on each call, so later changes to the
// caller's object do not reach a server already built.
SettingsReader settings_of(core::config::AppConfig cfg) {
  return [cfg] { return Result<core::config::AppConfig>(cfg); };
}

// The names are kept in the order of the answer, so comparing them checks the sorting as well.
Names listed(const McpServer& server) {
  Names names;
  const json list = server.list_tools();
  for (const auto& t : list["tools"]) names.push_back(t["name"]);
  return names;
}

// `allowed` is what the constructor gets; `listed` is what list_tools must then show, in byte
// order.
struct AllowedCase {
  std::optional<Names> allowed;
  Names listed;
};

class AllowedTools : public ::testing::TestWithParam<AllowedCase> {};

TEST_P(AllowedTools, NarrowTheListAndTheCalls) {
  const McpServer server(settings_of(core::config::AppConfig::defaults()), GetParam().allowed);
  EXPECT_EQ(listed(server), GetParam().listed);
  for (std::string name : {"ping", "get_settings"}) {
    const bool offered = std::ranges::find(GetParam().listed, name) != GetParam().listed.end();
    json text = {{"text", "x"}};
    // ToolArguments holds only a pointer to `text`, which must live through the call. One object
    // serves both tools, since "get_settings" does not read its arguments.
    auto outcome = server.call_tool(name, ToolArguments{&text, {}});
    EXPECT_EQ(std::holds_alternative<RpcError>(outcome), !offered) << name;
    if (auto* e = std::get_if<RpcError>(&outcome)) {
      EXPECT_EQ(*e, (RpcError{-32602, "tool not found"}));
    }
  }
}

// No list gives both tools and an empty list none. "PING" matches nothing because letter case
// counts. In the last case "nope" is ignored, and the order of the setting does not change the
// order of the answer.
INSTANTIATE_TEST_SUITE_P(
    Cases, AllowedTools,
    ::testing::Values(AllowedCase{std::nullopt, {"get_settings", "ping"}}, AllowedCase{Names{"ping"}, {"ping"}},
                      AllowedCase{Names{}, {}}, AllowedCase{Names{"PING"}, {}},
                      AllowedCase{Names{"ping", "nope", "get_settings"}, {"get_settings", "ping"}}),
    testing::named_by([](const AllowedCase& c) {
      if (!c.allowed) return std::string("unset");
      std::string names = "only";
      for (const auto& n : *c.allowed) names += " " + n;
      return names;
    }));

TEST(Tools, AreDescribedByNameDescriptionAndSchemaOnly) {
  const McpServer server(settings_of(core::config::AppConfig::defaults()), std::nullopt);
  const json tools = server.list_tools();
  // The size counts the members of the answer object: one means that "tools" stands alone, with no
  // cursor beside it.
  EXPECT_EQ(tools.size(), 1u) << "one page, no cursor";
  // Comparing parsed trees ignores the order of object members and the line breaks in the expected
  // text. "get_settings" comes first because "g" sorts before "p".
  EXPECT_EQ(tools["tools"][0], json::parse(R"({"name":"get_settings",
      "description":"返回当前应用设置快照（ui_theme 与 mcp 配置，token 不泄露）",
      "inputSchema":{"type":"object","properties":{}}})"));
  EXPECT_EQ(tools["tools"][1], json::parse(R"({"name":"ping","description":"连通性测试：原样返回传入文本",
      "inputSchema":{"$schema":"https://json-schema.org/draft/2020-12/schema","type":"object",
      "properties":{"text":{"type":"string","description":"要回显的文本"}},"required":["text"]}})"));
}

TEST(Tools, UnknownNameIsNotFound) {
  const McpServer server(settings_of(core::config::AppConfig::defaults()), std::nullopt);
  // The empty braces give a null `value` and no duplicate keys, the form of a call without
  // arguments.
  auto outcome = server.call_tool("set_settings", {});
  ASSERT_TRUE(std::holds_alternative<RpcError>(outcome));
  EXPECT_EQ(std::get<RpcError>(outcome).message, "tool not found");
}

// Ping through the whole message, so repeated keys in the raw text count.
struct PingCase {
  const char* why;
  std::string arguments;  // JSON text after "arguments": (empty: no arguments member)
  bool is_error;
  std::string text;  // the echo, or the start of the error text
};

class PingArguments : public ::testing::TestWithParam<PingCase> {};

TEST_P(PingArguments, AreReadAsTheRecordSays) {
  const McpServer server(settings_of(core::config::AppConfig::defaults()), std::nullopt);
  const auto& c = GetParam();
  // With "null" the text becomes {"name":"ping","arguments":null}; with an empty string it is
  // {"name":"ping"}. The two reach the server differently but must give the same error.
  std::string params = R"({"name":"ping")" + (c.arguments.empty() ? "" : R"(,"arguments":)" + c.arguments) + "}";
  auto reply = handle_message(R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":)" + params + "}",
                              RpcContext{&server, "1.0"});
  // A failed ping still has status 200 and a "result" member; the failure shows only in isError.
  ASSERT_EQ(reply.status, 200) << reply.body;
  const json answer = json::parse(reply.body);
  ASSERT_TRUE(answer.contains("result")) << reply.body;
  const json& result = answer["result"];
  EXPECT_EQ(result["isError"], c.is_error) << c.why;
  ASSERT_EQ(result["content"].size(), 1u);
  EXPECT_EQ(result["content"][0]["type"], "text");
  const std::string text = result["content"][0]["text"];
  // Only the start of an error is compared, because the reader may add what it expected: for 5 the
  // text goes on with ", expected a string".
  if (c.is_error)
    EXPECT_TRUE(text.starts_with("failed to deserialize parameters: " + c.text)) << c.why << ": " << text;
  else
    EXPECT_EQ(text, c.text) << c.why;
}

// Only keys of the arguments object itself count as repeated, so the two inside "x" do no harm.
// Repeating "text" is an error even when both values are the same.
INSTANTIATE_TEST_SUITE_P(
    Cases, PingArguments,
    ::testing::Values(PingCase{"plain", R"({"text":"hello"})", false, "hello"},
                      PingCase{"empty text", R"({"text":""})", false, ""},
                      PingCase{"UTF-8 and escapes", R"({"text":"你好 \u00e9\n\"q\""})", false, "你好 é\n\"q\""},
                      PingCase{"other members ignored", R"({"text":"a","extra":[1,{"text":2}]})", false, "a"},
                      PingCase{"nested repeated key is no repetition", R"({"x":{"text":1,"text":2},"text":"a"})", false,
                               "a"},
                      PingCase{"no arguments", "", true, "missing field `text`"},
                      PingCase{"null arguments", "null", true, "missing field `text`"},
                      PingCase{"empty object", "{}", true, "missing field `text`"},
                      PingCase{"number", R"({"text":5})", true, "invalid type: integer `5`"},
                      PingCase{"null text", R"({"text":null})", true, "invalid type: null"},
                      PingCase{"text twice", R"({"text":"a","text":"b"})", true, "duplicate field `text`"},
                      PingCase{"text twice, the same", R"({"text":"a","text":"a"})", true, "duplicate field `text`"}),
    testing::named_by([](const PingCase& c) { return c.why; }));

// Compares the text byte for byte, which pins the two-space indent and the sorted keys: "mcp"
// comes before "ui_theme" although nothing in the settings asks for that order.
TEST(GetSettings, WritesTheDefaultSnapshot) {
  const McpServer server(settings_of(core::config::AppConfig::defaults()), std::nullopt);
  auto outcome = server.call_tool("get_settings", {});
  const json result = std::get<json>(outcome);
  EXPECT_EQ(result["isError"], false);
  EXPECT_EQ(result["content"][0]["text"],
            "{\n"
            "  \"mcp\": {\n"
            "    \"allowed_tools\": null,\n"
            "    \"enabled\": false,\n"
            "    \"port\": 18788,\n"
            "    \"token_set\": false\n"
            "  },\n"
            "  \"ui_theme\": {\n"
            "    \"theme\": \"apple\"\n"
            "  }\n"
            "}");
}

TEST(GetSettings, NeverShowsTheTokenAndListsAllowedToolsOnePerLine) {
  auto cfg = core::config::AppConfig::defaults();
  cfg.mcp = {.enabled = true, .port = 9000, .token = "s3cret-token", .allowed_tools = Names{"ping"}};
  cfg.ui_theme.theme = "nord";
  // The server's own list and the one in the settings are separate here: the first lets
  // "get_settings" be called, and the snapshot shows the second, "ping".
  const McpServer server(settings_of(cfg), Names{"get_settings"});
  const std::string text = std::get<json>(server.call_tool("get_settings", {}))["content"][0]["text"];
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  EXPECT_NE(text.find("\"token_set\": true"), std::string::npos);
  EXPECT_NE(text.find("\"allowed_tools\": [\n      \"ping\"\n    ],"), std::string::npos) << text;
  cfg.mcp.allowed_tools = Names{};
  // A second server is needed because the first one's reader still returns the settings as they
  // were before the list was emptied.
  const McpServer empty_list(settings_of(cfg), std::nullopt);
  const std::string t2 = std::get<json>(empty_list.call_tool("get_settings", {}))["content"][0]["text"];
  EXPECT_NE(t2.find("\"allowed_tools\": [],"), std::string::npos) << t2;
}

TEST(GetSettings, AnswersEngineErrorsAsToolErrors) {
  for (std::string err : {"engine stopped", "engine reply timeout"}) {
    const McpServer server([err] { return Result<core::config::AppConfig>(fail(err)); }, std::nullopt);
    // std::get throws if the outcome holds an RpcError, so this line also demands that the failure
    // arrives as a tool result.
    const json result = std::get<json>(server.call_tool("get_settings", {}));
    EXPECT_EQ(result["isError"], true);
    EXPECT_EQ(result["content"][0]["text"], err);
  }
}

TEST(GetSettings, ATextThatCannotBeWrittenIsAToolError) {
  auto cfg = core::config::AppConfig::defaults();
  // The byte 0xFF cannot occur in UTF-8, so the strict dump of the snapshot throws, and the error
  // must come back as a result.
  cfg.ui_theme.theme = "\xff";
  const McpServer server(settings_of(cfg), std::nullopt);
  const json result = std::get<json>(server.call_tool("get_settings", {}));
  EXPECT_EQ(result["isError"], true);
}

TEST(Initialize, NegotiatesTheVersionAndDescribesTheServer) {
  EXPECT_EQ(negotiate_protocol_version("2025-06-18"), "2025-06-18");
  EXPECT_EQ(negotiate_protocol_version("2024-11-05"), "2024-11-05");
  // An unknown version gets the first entry of kProtocolVersions, even when it is later than all
  // of them.
  EXPECT_EQ(negotiate_protocol_version("2099-01-01"), "2025-11-25");
  EXPECT_EQ(initialize_result("2025-11-25", "1.2.3"), json::parse(R"({"protocolVersion":"2025-11-25",
      "capabilities":{"tools":{}},"serverInfo":{"name":"tessmar-mcp","version":"1.2.3"},
      "instructions":"tessmar MCP 服务。示例工具：ping（连通性）、get_settings（只读设置快照）。"})"));
  // The size is in bytes: 28 ASCII characters and 23 others of three bytes each in UTF-8 make 28 +
  // 69 = 97.
  EXPECT_EQ(kInstructions.size(), 97u);
}

}  // namespace
}  // namespace tessmar::infra::mcp
