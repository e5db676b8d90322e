/*
 * Checks the MCP commands from the router down to a fake engine. The rig supplies the engine
 * handle and the MCP state through the router's lookups, the way injected state reaches commands
 * in general. Tests change the fake's settings first, then call a command and look at the reply
 * text and at the edits the engine received.
 */
#include "ipc/mcp_port.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <variant>

#include "ipc/router.hpp"
#include "support/ipc/fake_engine.hpp"
#include "support/recording_app.hpp"

namespace tessmar::ipc {
namespace {

using core::json::Json;

struct McpRouterRig {
  McpRouterRig() {
    RouterOptions options;
    options.injected.engine_handle = [this] { return std::optional(engine.handle()); };
    options.injected.mcp_state = [this]() -> std::shared_ptr<McpCommands> {
      // A new command object for each lookup; what has to last between calls lives in the shared
      // `state`.
      return std::make_shared<McpStateCommands>(state, "0.0.0-test");
    };
    router.emplace(app, std::move(options));
  }
  std::string call(std::string_view name) {
    std::optional<Answer> got;
    router->invoke(name, Json::object(), [&](Answer a) { got = std::move(a); });
    // Needs the reply to have come before `invoke` returned, otherwise `got` would be empty here.
    return wire_text(*got);
  }

  fakes::FakeEngine engine;
  testing::RecordingApp app;
  std::shared_ptr<infra::mcp::McpState> state = std::make_shared<infra::mcp::McpState>();
  // Last, so it is destroyed before the engine and the state that its lookups reach through
  // `this`.
  std::optional<Router> router;
};

TEST(McpStateCommands, StatusAnswersThroughTheRouterFromTheSettingsAndTheState) {
  McpRouterRig rig;
  rig.engine.config.mcp.enabled = false;
  rig.engine.config.mcp.token = "secret";
  const std::string status = rig.call("mcp_status");
  EXPECT_EQ(status, R"({"enabled":false,"port":18788,"running":false,"tokenSet":true})");
  EXPECT_EQ(status.find("secret"), std::string::npos) << "the token is never in the status";
}

TEST(McpStateCommands, RotateTokenStoresAFreshUuidAndAnswersIt) {
  McpRouterRig rig;
  const std::string first = rig.call("mcp_rotate_token");
  const std::string second = rig.call("mcp_rotate_token");
  ASSERT_EQ(first.size(), 38u) << first;  // a quoted version-4 UUID
  // Position 0 is the quote, 1 to 8 are digits, 9 a hyphen, 10 to 13 digits and 14 a hyphen, so
  // the version digit is at 15.
  EXPECT_EQ(first[15], '4');
  EXPECT_NE(first, second);
  auto ops = rig.engine.ops();
  // One settings edit for each rotation.
  ASSERT_EQ(ops.size(), 2u);
  auto* set = std::get_if<core::ops::ConfigOp::SetMcp>(&ops[0].value);
  ASSERT_NE(set, nullptr);
  // The token stored must be the one answered, or the page would show a token that the settings do
  // not hold.
  EXPECT_EQ('"' + set->mcp.token + '"', first);
  EXPECT_FALSE(rig.state->running()) << "a disabled server stays stopped";
}

TEST(McpStateCommands, EngineErrorsAreAnsweredUnchanged) {
  McpRouterRig rig;
  rig.engine.stop();
  // The error text arrives as a JSON string, hence the inner quotes.
  EXPECT_EQ(rig.call("mcp_status"), "\"engine stopped\"");
}

}  // namespace
}  // namespace tessmar::ipc
