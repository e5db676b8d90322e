/*
 * Runs the MCP commands against an in-memory engine and the real server state. Each test builds a
 * Rig, whose engine supplies both the command port and the reconcile context, so a token stored
 * through one is visible through the other. Tests change the engine's settings or its failure text
 * first, then check the answer, the stored section and the number of edits.
 */
#include "commands/mcp/mcp_commands.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "log/log.hpp"
#include "support/patience.hpp"

namespace tessmar::commands::mcp {
namespace {

using nlohmann::json;

// An engine that keeps the settings and counts the `set_mcp` edits.
struct FakeEngine {
  std::mutex mutex;
  core::config::AppConfig cfg = core::config::AppConfig::defaults();
  std::optional<std::string> failure;  // every call fails with it
  int edits = 0;

  // The closures hold a pointer to this engine, so it must outlive the ports and contexts made
  // from it.
  McpEnginePort port() {
    return {[this]() -> Result<core::config::AppConfig> {
              std::lock_guard lock(mutex);
              if (failure) return fail(*failure);
              return cfg;
            },
            [this](core::config::McpConfig mcp) -> Result<void> {
              std::lock_guard lock(mutex);
              if (failure) return fail(*failure);
              cfg.mcp = std::move(mcp);
              // Counts stored edits only; a call that fails above leaves both the section and the
              // count unchanged.
              ++edits;
              return {};
            }};
  }
  // Uses the same settings reader as the port, so reconcile sees what set_mcp has just stored.
  infra::mcp::McpContext context() { return {port().config, "1.0.0", {}}; }
};

// Owns the engine and the server state for one test, and stops a server that the test started.
struct Rig {
  Rig() { log::set_stdout_enabled(false); }
  ~Rig() {
    // The handle is empty when no server was started. Otherwise the wait, limited by kPatience,
    // runs in the destructor body, while the engine that the server's context points to still
    // exists.
    if (auto h = state.handle) {
      h->stop();
      h->wait_stopped(tessmar::testing::kPatience);
    }
  }
  FakeEngine engine;
  infra::mcp::McpState state;
};

TEST(McpStatus, DefaultSettings) {
  Rig rig;
  auto status = mcp_status(rig.engine.port(), rig.state);
  ASSERT_TRUE(status) << status.error();
  // Compares the whole text, which fixes the key order as well as the values; nlohmann::json keeps
  // object keys sorted.
  EXPECT_EQ(status->dump(), R"({"enabled":false,"port":18788,"running":false,"tokenSet":false})");
}

TEST(McpStatus, ABlankTokenCountsAsSetAndTheTokenIsNeverShown) {
  Rig rig;
  // Three spaces are not an empty string, and tokenSet tests only for emptiness, without trimming.
  rig.engine.cfg.mcp.token = "   ";
  EXPECT_EQ((*mcp_status(rig.engine.port(), rig.state))["tokenSet"], true);
  rig.engine.cfg.mcp.token = "visible-secret";
  EXPECT_EQ(mcp_status(rig.engine.port(), rig.state)->dump().find("visible-secret"), std::string::npos);
}

TEST(McpRotate, WithDefaultSettingsStoresATokenAndStartsNothing) {
  Rig rig;
  auto token = mcp_rotate_token(rig.engine.port(), rig.engine.context(), rig.state);
  ASSERT_TRUE(token) << token.error();
  // The fixed 4 is the UUID version digit, and the group starting with 8, 9, a or b carries the
  // variant bits.
  EXPECT_TRUE(
      std::regex_match(*token, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  EXPECT_EQ(rig.engine.cfg.mcp.token, *token);
  EXPECT_EQ(rig.engine.edits, 1);
  // The token is now set, yet running stays false because the settings leave the server disabled.
  EXPECT_EQ(mcp_status(rig.engine.port(), rig.state)->dump(),
            R"({"enabled":false,"port":18788,"running":false,"tokenSet":true})");
  auto again = mcp_rotate_token(rig.engine.port(), rig.engine.context(), rig.state);
  EXPECT_NE(*again, *token);
}

TEST(McpRotate, KeepsTheOtherFieldsOfTheSection) {
  Rig rig;
  // Gives the port and the tool list values of their own, so a patch that rebuilt the section from
  // defaults would fail the comparison.
  rig.engine.cfg.mcp = {.enabled = false, .port = 9, .token = "old", .allowed_tools = std::vector<std::string>{"ping"}};
  auto patched = patch_mcp_config(rig.engine.port(), "new");
  ASSERT_TRUE(patched);
  EXPECT_EQ(*patched,
            (core::config::McpConfig{
                .enabled = false, .port = 9, .token = "new", .allowed_tools = std::vector<std::string>{"ping"}}));
}

TEST(McpRotate, StartsTheServerTheSettingsEnable) {
  Rig rig;
  rig.engine.cfg.mcp.enabled = true;
  // Port 0 lets the system choose a free port, so the test cannot clash with one in use.
  rig.engine.cfg.mcp.port = 0;
  ASSERT_TRUE(mcp_rotate_token(rig.engine.port(), rig.engine.context(), rig.state));
  EXPECT_EQ((*mcp_status(rig.engine.port(), rig.state))["running"], true);
  // Keeps the first handle for the comparison below: an equal handle after the second rotation
  // means the server was not replaced.
  const auto handle = rig.state.handle;
  // A second rotation keeps the running server.
  ASSERT_TRUE(mcp_rotate_token(rig.engine.port(), rig.engine.context(), rig.state));
  EXPECT_EQ(rig.state.handle, handle);
}

TEST(McpCommands, AnswerEngineErrorsUnchanged) {
  Rig rig;
  for (std::string err : {"engine stopped", "engine reply timeout"}) {
    // The failure stays set for both commands. Each stops at its first settings read, so no edit
    // is counted.
    rig.engine.failure = err;
    auto status = mcp_status(rig.engine.port(), rig.state);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), err);
    auto token = mcp_rotate_token(rig.engine.port(), rig.engine.context(), rig.state);
    ASSERT_FALSE(token);
    EXPECT_EQ(token.error(), err);
    EXPECT_EQ(rig.engine.edits, 0);
  }
}

TEST(McpRotate, AFailedReconcileKeepsTheNewToken) {
  Rig rig;
  rig.engine.cfg.mcp.enabled = true;
  rig.engine.cfg.mcp.port = 0;
  auto context = rig.engine.context();
  // Breaks only the context's reader; the port still works, so the token is stored before
  // reconcile fails.
  context.read_settings = [] { return Result<core::config::AppConfig>(fail("engine reply timeout")); };
  auto token = mcp_rotate_token(rig.engine.port(), context, rig.state);
  ASSERT_FALSE(token);
  // The prefix is added on the reconcile path; a failure of the port itself would arrive without
  // it.
  EXPECT_EQ(token.error(), "read config failed: engine reply timeout");
  EXPECT_EQ(rig.engine.edits, 1);
  // A UUID's text has 32 hex digits and 4 hyphens, 36 characters, so the stored token is the new
  // one.
  EXPECT_EQ(rig.engine.cfg.mcp.token.size(), 36u);
}

}  // namespace
}  // namespace tessmar::commands::mcp
