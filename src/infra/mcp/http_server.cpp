/*
 * Accepts local connections on one network thread and keeps them within the configured cap. bind()
 * opens the port, start() launches the thread that runs the handlers, and stop() posts shut_down
 * to it, so shared tables are changed there without locks. The thread shares ownership of Impl and
 * may therefore outlive the HttpServer object.
 */
#include "infra/mcp/http_server.hpp"

#include <memory>
#include <optional>
#include <thread>

#include "infra/mcp/connection.hpp"
#include "infra/mcp/server_impl.hpp"
#include "infra/panic/crash_hook.hpp"
#include "threads/named_thread.hpp"

namespace tessmar::infra::mcp {

namespace {
constexpr char kThreadName[] = "tessmar-mcp";
constexpr char kWorkerThreadName[] = "tessmar-mcp-job";
}  // namespace

HttpServer::Impl::Impl(ServerSetup s)
    : setup(std::move(s)),
      workers(kWorkerThreadName, setup.limits.worker_threads, [] { infra::panic::record_caught_exception(); }),
      sessions(setup.limits.max_sessions, setup.limits.session_idle) {}

void HttpServer::Impl::accept() {
  acceptor.async_accept([this](boost::system::error_code ec, net::ip::tcp::socket socket) {
    if (ec || stopping) return;  // the acceptor was closed
    if (connections.size() >= setup.limits.max_connections && !make_room()) {
      boost::system::error_code ignored;
      socket.close(ignored);
    } else {
      auto conn = std::make_shared<Connection>(*this, std::move(socket));
      // The map holds the connection weakly; the handlers started by start() keep it alive.
      connections.emplace(conn.get(), conn);
      conn->start();
    }
    accept();
  });
}

// Makes one pass that drops dead entries and finds the lowest rank. Dropping them may already free
// a place, and then nobody is evicted.
bool HttpServer::Impl::make_room() {
  std::shared_ptr<Connection> chosen;
  std::optional<EvictionRank> chosen_rank;
  for (auto it = connections.begin(); it != connections.end();) {
    auto conn = it->second.lock();
    if (!conn) {
      it = connections.erase(it);
      continue;
    }
    if (auto rank = conn->eviction_rank(); rank && (!chosen_rank || *rank < *chosen_rank)) {
      // The shared pointer keeps the chosen connection alive through evict(), which erases its map
      // entry.
      chosen = std::move(conn);
      chosen_rank = rank;
    }
    ++it;
  }
  if (connections.size() < setup.limits.max_connections) return true;
  if (!chosen) return false;
  chosen->evict();  // which takes it out of `connections`
  return true;
}

void HttpServer::Impl::shut_down() {
  if (stopping) return;
  // Set before anything is closed, so that answers sent from now on close their connections.
  stopping = true;
  boost::system::error_code ignored;
  acceptor.close(ignored);
  sessions.clear();
  auto open = connections;  // closing removes entries
  for (auto& [key, weak] : open)
    if (auto conn = weak.lock()) conn->on_server_stop();
}

// Listens on the loopback address only. Each step is skipped once one has failed, so the first
// error is the one reported.
Result<std::shared_ptr<HttpServer>> HttpServer::bind(std::uint16_t port, ServerSetup setup) {
  auto impl = std::make_unique<Impl>(std::move(setup));
  boost::system::error_code ec;
  const net::ip::tcp::endpoint endpoint(net::ip::make_address_v4("127.0.0.1"), port);
  impl->acceptor.open(endpoint.protocol(), ec);
  if (!ec) impl->acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) impl->acceptor.bind(endpoint, ec);
  if (!ec) impl->acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return fail(ec.message());
  // Read back from the socket, because with port 0 the system picks a free one.
  impl->port = impl->acceptor.local_endpoint(ec).port();
  return std::shared_ptr<HttpServer>(new HttpServer(std::move(impl)));
}

HttpServer::HttpServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

HttpServer::~HttpServer() {
  // Posting the shut-down allocates; out of memory, the server is left running
  // rather than the process ended from a destructor.
  try {
    stop();
  } catch (...) {
    infra::panic::record_caught_exception();
  }
}

// Works once; later calls return at once. The first accept is queued before the thread exists, so
// run() has work and does not return immediately.
void HttpServer::start(std::function<void()> on_stopped) {
  if (impl_->started.exchange(true)) return;
  impl_->accept();
  // A stop asked for before the start is carried out on the network thread.
  if (impl_->stop_requested) net::post(impl_->io, [impl = impl_.get()] { impl->shut_down(); });
  threads::start_named(kThreadName, [impl = impl_, on_stopped = std::move(on_stopped)] {
    for (;;) {
      try {
        impl->io.run();
        break;
      } catch (...) {
        infra::panic::record_caught_exception();
        // A handler threw (out of memory): keep serving.
      }
    }
    // The order matters: workers are joined and on_stopped has run before `ended` is set, so a
    // successful wait_stopped means both are done.
    impl->workers.join();
    if (on_stopped) on_stopped();
    impl->ended.set_value();
  }).detach();
}

// Only asks for the stop and does not wait. If start() and stop() overlap, both may post
// shut_down, whose second run does nothing.
void HttpServer::stop() {
  if (impl_->stop_requested.exchange(true)) return;
  if (impl_->started) net::post(impl_->io, [impl = impl_.get()] { impl->shut_down(); });
}

bool HttpServer::wait_stopped(std::chrono::milliseconds timeout) const {
  // Without a start no thread would ever set the future, so waiting could only time out.
  if (!impl_->started) return true;
  return impl_->ended_future.wait_for(timeout) == std::future_status::ready;
}

std::uint16_t HttpServer::port() const { return impl_->port; }

}  // namespace tessmar::infra::mcp
