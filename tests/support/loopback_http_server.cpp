/*
 * Runs an HTTP server on one background thread: the accept loop hands each socket to a connection,
 * which reads a request, has it recorded and answered by the handler, writes the reply and reads
 * again while the connection is kept alive. Pending reads and writes own their connection, so it
 * goes away once none is left, unless its reply is withheld. The mutex guards the handler and the
 * recorded requests, which test threads also reach.
 */
#include "support/loopback_http_server.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tessmar::testing {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = net::ip::tcp;

std::string lower(std::string s) {
  std::ranges::transform(s, s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

std::string ReceivedRequest::header(std::string name) const {
  auto it = headers.find(lower(std::move(name)));
  return it == headers.end() ? std::string{} : it->second;
}

struct LoopbackHttpServer::Impl {
  net::io_context io;
  tcp::acceptor acceptor{io};
  std::uint16_t port = 0;
  std::thread thread;
  mutable std::mutex mutex;
  mutable std::condition_variable arrived;
  Handler handler;
  std::vector<ReceivedRequest> requests;
  std::vector<std::shared_ptr<void>> held;  // connections whose reply is withheld

  CannedReply answer(const ReceivedRequest& request) {
    // Copied so that the handler runs without the mutex held: it may then call requests() or
    // set_handler(), which lock the same non-recursive mutex.
    Handler h;
    {
      std::lock_guard lock(mutex);
      requests.push_back(request);
      h = handler;
    }
    arrived.notify_all();
    return h ? h(request) : CannedReply{};
  }

  void accept();
};

namespace {

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(LoopbackHttpServer::Impl& server, tcp::socket socket) : server_(server), stream_(std::move(socket)) {}

  void read() {
    // A parser takes one message, so each request gets a new one; buffer_ stays, as it may already
    // hold the start of the next request.
    parser_.emplace();
    parser_->body_limit(256 * 1024 * 1024);
    bhttp::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (!ec) self->on_request();
    });
  }

 private:
  void on_request() {
    auto message = parser_->release();
    ReceivedRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    for (const auto& field : message)
      request.headers[lower(std::string(field.name_string()))] = std::string(field.value());
    request.body = std::move(message.body());
    const CannedReply reply = server_.answer(request);
    if (reply.hold) {
      // Becomes the only owner once the read's callback ends; without it the socket would close
      // instead of leaving the client waiting.
      server_.held.push_back(shared_from_this());
      return;
    }
    response_ = {};
    response_.version(11);
    response_.result(static_cast<unsigned>(reply.status));
    for (const auto& [name, value] : reply.headers) response_.set(name, value);
    response_.body() = reply.body;
    response_.keep_alive(message.keep_alive());
    // Sets Content-Length from the body, so it must follow the body's assignment: 5 bytes in a 200
    // reply give 5, whatever the canned headers named.
    response_.prepare_payload();
    bhttp::async_write(stream_, response_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return;
      if (self->response_.keep_alive()) {
        self->read();
      } else {
        beast::error_code ignored;
        self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
      }
    });
  }

  LoopbackHttpServer::Impl& server_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  bhttp::response<bhttp::string_body> response_;
};

}  // namespace

void LoopbackHttpServer::Impl::accept() {
  acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (ec) return;
    std::make_shared<Connection>(*this, std::move(socket))->read();
    accept();
  });
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  // Known only after bind, since port 0 asks the system to pick one.
  impl_->port = impl_->acceptor.local_endpoint().port();
  // Must precede the thread's start: run() returns at once when no work is pending.
  impl_->accept();
  impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // Stopping and joining first leaves held to this thread alone; clearing it then closes the
  // withheld connections.
  impl_->io.stop();
  impl_->thread.join();
  impl_->held.clear();
}

std::uint16_t LoopbackHttpServer::port() const { return impl_->port; }

std::string LoopbackHttpServer::base_url() const { return "http://127.0.0.1:" + std::to_string(port()); }

void LoopbackHttpServer::set_handler(Handler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->handler = std::move(handler);
}

std::vector<ReceivedRequest> LoopbackHttpServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

// A request counts once recorded, before the handler runs, so true does not mean its reply was
// sent; false means 30 seconds passed first.
bool LoopbackHttpServer::wait_for_requests(std::size_t count) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->arrived.wait_for(lock, std::chrono::seconds(30), [&] { return impl_->requests.size() >= count; });
}

}  // namespace tessmar::testing
