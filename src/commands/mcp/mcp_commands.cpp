/*
 * Reads the settings through the engine port and combines them with the server's state, either to
 * report status or to change the token. A rotation runs strictly in order: generate, patch, store,
 * reconcile; the first failure ends it with that step's error.
 */
#include "commands/mcp/mcp_commands.hpp"

#include "infra/mcp/random_id.hpp"

namespace tessmar::commands::mcp {

Result<nlohmann::json> mcp_status(const McpEnginePort& engine, infra::mcp::McpState& state) {
  auto cfg = engine.config();
  if (!cfg) return fail(std::move(cfg.error()));
  const bool running = state.running();
  const auto& m = cfg->mcp;
  return nlohmann::json{{"enabled", m.enabled}, {"port", m.port}, {"running", running}, {"tokenSet", !m.token.empty()}};
}

Result<core::config::McpConfig> patch_mcp_config(const McpEnginePort& engine, std::string token) {
  auto cfg = engine.config();
  if (!cfg) return fail(std::move(cfg.error()));
  // Takes the whole section, because set_mcp replaces it whole; a section built from the token
  // alone would reset the other fields.
  core::config::McpConfig mcp = std::move(cfg->mcp);
  mcp.token = std::move(token);
  return mcp;
}

Result<std::string> mcp_rotate_token(const McpEnginePort& engine, const infra::mcp::McpContext& context,
                                     infra::mcp::McpState& state) {
  auto bits = infra::mcp::random_128();
  if (!bits) return fail(std::move(bits.error()));
  std::string token = infra::mcp::uuid_v4(*bits);
  // Passes a copy of the token, since the original is the answer below.
  auto patched = patch_mcp_config(engine, token);
  if (!patched) return fail(std::move(patched.error()));
  // Stores before reconciling, so a reconcile that reads the settings finds the new token; a
  // failed store leaves the server alone.
  if (auto stored = engine.set_mcp(std::move(*patched)); !stored) return fail(std::move(stored.error()));
  if (auto r = infra::mcp::reconcile(context, state); !r) return fail(std::move(r.error()));
  return token;
}

}  // namespace tessmar::commands::mcp
