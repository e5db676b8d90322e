#pragma once
// The MCP endpoint's HTTP server: Boost.Beast on one network thread of its
// own, bound to 127.0.0.1 only, serving "/mcp" and every path below it with
// the streamable-HTTP transport. Engine waits (the token check, the settings
// tool) run on a small worker pool, so a stalled engine never holds up the
// network thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "infra/mcp/settings_reader.hpp"
#include "result.hpp"

namespace tessmar::infra::mcp {

struct ServerLimits {
  // At the cap a new connection takes the place of the oldest one that waits
  // for a request (see EvictionRank); when every one is busy with a request
  // or carries an event stream, the new one is closed at once.
  std::size_t max_connections = 64;
  std::size_t header_limit = std::size_t{16} * 1024;  // bytes of a request's start line and headers
  std::size_t body_limit = std::size_t{1024} * 1024;  // bytes of a posted message
  // A request's whole head must arrive within this of the connection's
  // start, or on a kept-alive connection of the head's first byte.
  std::chrono::milliseconds head_timeout{5000};
  std::chrono::milliseconds idle_timeout{30000};  // a kept-alive connection waiting for its next request
  std::chrono::milliseconds read_timeout{30000};  // reading a request's body
  std::chrono::milliseconds keep_alive{15000};    // interval of the event streams' keep-alive comments
  std::size_t max_sessions = 64;
  std::chrono::milliseconds session_idle{30 * 60 * 1000};  // a session unused this long ends
  std::size_t worker_threads = 2;
  bool json_answers = false;  // answer posted requests as JSON instead of one event-stream event
};

struct ServerSetup {
  SettingsReader read_settings;
  // Captured when the server starts: every session sees this list.
  std::optional<std::vector<std::string>> allowed_tools;
  std::string server_version;  // the application's version, sent in the server information
  ServerLimits limits;
};

class HttpServer {
 public:
  // Binds and listens on 127.0.0.1:port (0: a free port) before anything
  // else happens; the error is the system's text.
  static Result<std::shared_ptr<HttpServer>> bind(std::uint16_t port, ServerSetup setup);

  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Starts the network thread "tessmar-mcp". After stop() it stops
  // accepting, closes idle connections and event streams, lets requests in
  // progress finish, calls `on_stopped` on that thread and ends. Once only.
  void start(std::function<void()> on_stopped);

  // Asks the server to stop; returns at once. Safe from any thread, repeatable.
  void stop();

  // Waits until the network thread has ended (for tests and the benchmark).
  bool wait_stopped(std::chrono::milliseconds timeout) const;

  // The port actually bound.
  std::uint16_t port() const;

  class Impl;

 private:
  explicit HttpServer(std::unique_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};

}  // namespace tessmar::infra::mcp
