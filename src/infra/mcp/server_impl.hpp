#pragma once
// Inside the MCP HTTP server: the network thread's context, the acceptor, the
// worker pool for engine waits, the sessions and the open connections.

#include <boost/asio.hpp>

#include <atomic>
#include <future>
#include <memory>
#include <unordered_map>

#include "infra/mcp/http_server.hpp"
#include "infra/mcp/session_table.hpp"
#include "threads/named_pool.hpp"

namespace tessmar::infra::mcp {

namespace net = boost::asio;

class Connection;

class HttpServer::Impl {
 public:
  explicit Impl(ServerSetup s);

  // Declared first so that it is destroyed last.
  net::io_context io{1};
  ServerSetup setup;
  threads::NamedPool workers;
  net::ip::tcp::acceptor acceptor{io};
  SessionTable sessions;
  std::unordered_map<const Connection*, std::weak_ptr<Connection>> connections;
  bool stopping = false;  // network thread only
  std::atomic<bool> stop_requested{false};
  std::atomic<bool> started{false};
  std::uint16_t port = 0;
  std::promise<void> ended;
  std::shared_future<void> ended_future = ended.get_future().share();

  void accept();
  // At the cap: closes the connection that gives its place most readily; false when none may.
  bool make_room();
  void shut_down();  // network thread: stop accepting, close what is idle

  // Runs `job` on a worker thread, then `done` with its result on the
  // network thread. The network thread keeps running until `done` has run.
  template <class Job, class Done>
  void off_thread(Job job, Done done) {
    net::post(workers.executor(), [this, guard = net::make_work_guard(io), job = std::move(job),
                                   done = std::move(done)]() mutable {
      auto result = job();
      net::post(io, [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
    });
  }
};

}  // namespace tessmar::infra::mcp
