/*
 * Brings the one held server in line with the stored settings. reconcile decides under the state's
 * lock and leaves binding and starting to start_managed, whose handle it then stores.
 */
#include "infra/mcp/lifecycle.hpp"

#include <fmt/format.h>

#include "core/text/unicode_space.hpp"
#include "log/log.hpp"

namespace tessmar::infra::mcp {

Result<void> reconcile(const McpContext& context, McpState& state) {
  auto cfg = context.read_settings();
  if (!cfg) return fail("read config failed: " + cfg.error());
  const core::config::McpConfig& mcp = cfg->mcp;
  const bool blank = core::text::is_blank(mcp.token);

  std::lock_guard lock(state.mutex);
  // Compares the port asked for, not the bound one, so a server started on port 0 still matches a
  // stored 0. A token that merely changed keeps the server.
  if (state.handle && mcp.enabled && state.handle->port() == mcp.port && !blank) return {};
  // The state is emptied before anything can fail, so a failed start below leaves no server rather
  // than a stopped one.
  if (auto old = std::exchange(state.handle, nullptr)) {
    log::info(kLogTarget, "mcp: stopping server (port {})", old->port());
    old->stop();
  }
  if (!mcp.enabled) return {};
  if (blank) return fail(std::string(kTokenEmpty));
  auto started = start_managed(context, mcp);
  if (!started) return fail(std::move(started.error()));
  state.handle = std::move(*started);
  return {};
}

Result<std::shared_ptr<const McpHandle>> start_managed(const McpContext& context, core::config::McpConfig config) {
  if (core::text::is_blank(config.token)) return fail(std::string(kTokenEmpty));
  const std::uint16_t port = config.port;
  ServerSetup setup{context.read_settings, std::move(config.allowed_tools), context.server_version, context.limits};
  auto server = HttpServer::bind(port, std::move(setup));
  if (!server) {
    auto text = fmt::format("mcp bind 127.0.0.1:{} failed: {}", port, server.error());
    log::error(kLogTarget, "{}", text);
    return fail(std::move(text));
  }
  const std::uint16_t bound = (*server)->port();
  log::info(kLogTarget, "mcp server listening on 127.0.0.1:{}/mcp", bound);
  (*server)->start([bound] { log::info(kLogTarget, "mcp server stopped (127.0.0.1:{})", bound); });
  // Keeps the port of the settings, because reconcile compares against it.
  return std::make_shared<const McpHandle>(std::move(*server), port);
}

}  // namespace tessmar::infra::mcp
