#pragma once
// At most one MCP server, kept in line with the `mcp` settings: reconcile
// compares the running server with them and keeps it, stops it, or starts
// one; start_managed binds and starts a server.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/config/app_config.hpp"
#include "infra/mcp/http_server.hpp"
#include "infra/mcp/settings_reader.hpp"
#include "log/targets.hpp"
#include "result.hpp"

namespace tessmar::infra::mcp {

inline constexpr std::string_view kLogTarget = log::targets::kMcp;
inline constexpr std::string_view kTokenEmpty = "mcp token is empty; rotate a token first (mcp_rotate_token)";

// What every server started by the program is built from.
struct McpContext {
  SettingsReader read_settings;
  std::string server_version;
  ServerLimits limits;
};

// One started server: its stop signal and the port it was started on.
// stop() stops the server; so does dropping the last copy of the handle.
class McpHandle {
 public:
  McpHandle(std::shared_ptr<HttpServer> server, std::uint16_t port) : server_(std::move(server)), port_(port) {}
  // The port of the settings it was started with (0: a free port was taken).
  std::uint16_t port() const { return port_; }
  // The port actually listening.
  std::uint16_t bound_port() const { return server_->port(); }
  // Thread-safe and repeatable; the server shuts down in the background.
  void stop() const { server_->stop(); }
  // For tests: waits until the server has shut down.
  bool wait_stopped(std::chrono::milliseconds timeout) const { return server_->wait_stopped(timeout); }

 private:
  std::shared_ptr<HttpServer> server_;
  std::uint16_t port_;
};

// Empty: no server started, or the last one was stopped. A held handle is
// what the status reports as running.
struct McpState {
  std::mutex mutex;
  std::shared_ptr<const McpHandle> handle;

  bool running() {
    std::lock_guard lock(mutex);
    return handle != nullptr;
  }
};

// Reads the settings (before taking the state's lock) and brings the state in
// line: keeps a server that runs enabled on the stored port with a token that
// is not blank; otherwise stops it ("mcp: stopping server (port {port})") and,
// when the settings enable a server with a token, starts a new one.
// Errors: "read config failed: {e}", the blank-token text, start_managed's.
Result<void> reconcile(const McpContext& context, McpState& state);

// Binds 127.0.0.1:{port} now and starts serving; "mcp bind 127.0.0.1:{port}
// failed: {e}" (also logged) when the port cannot be bound, the blank-token
// text for a token that is blank after Unicode white space is trimmed.
Result<std::shared_ptr<const McpHandle>> start_managed(const McpContext& context, core::config::McpConfig config);

}  // namespace tessmar::infra::mcp
