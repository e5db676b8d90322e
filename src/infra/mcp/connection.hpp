#pragma once
// One accepted connection of the MCP HTTP server: reads requests one at a
// time, checks the token before the body is read, answers the transport's
// POST, GET and DELETE, and carries a session's event stream. Lives on the
// network thread.

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "infra/mcp/json_rpc.hpp"
#include "infra/mcp/server_impl.hpp"
#include "infra/mcp/session_table.hpp"

namespace tessmar::infra::mcp {

namespace beast = boost::beast;
namespace http = beast::http;

// How readily an open connection gives its place to a new one when the
// server is at its cap on connections: the lowest first.
struct EvictionRank {
  enum class Tier {
    FirstHead,  // waiting for the head of its first request
    Closing,    // answered, reading what the client still sends before the close
    KeptAlive,  // a request of it passed the token check; waiting for the next
  };
  Tier tier;
  std::chrono::steady_clock::time_point since;  // the oldest first within a tier
  auto operator<=>(const EvictionRank&) const = default;
};

class Connection : public EventStream, public std::enable_shared_from_this<Connection> {
 public:
  Connection(HttpServer::Impl& server, net::ip::tcp::socket socket);

  void start();
  // The server stops: idle connections and streams close now, busy ones after their answer.
  void on_server_stop();
  void end_stream() override;

  // None while a request is in progress or the connection carries an event
  // stream: those are never ended for a newcomer.
  std::optional<EvictionRank> eviction_rank() const;
  // Closes the connection to make room for a new one.
  void evict();

 private:
  enum class State { Idle, Busy, Streaming, Draining, Closed };
  using Request = http::request<http::string_body>;
  using Response = http::response<http::string_body>;

  void read_header();
  void take_head();
  void parse_head(std::string_view head);
  void on_header(beast::error_code ec);
  void on_authorized(bool passed);
  void route();
  void post_message();
  void on_body(beast::error_code ec);
  void on_reply(RpcReply reply);
  void open_stream();
  // After a write on the event stream: false when the stream goes no further
  // (the write failed, or the stream ends and its last chunk is under way).
  bool stream_written(beast::error_code ec);
  void send_keep_alive();
  void write_last_chunk();
  void watch_stream_peer();
  void end_session();

  std::optional<std::string_view> field(std::string_view name) const;
  // A session named by the request, or the refusal already sent (400 or 404).
  Session* request_session(std::string& id);
  void refuse(http::status status, std::string_view text);
  void send(Response response, bool close_after);
  void close_after_answer();
  void drain(std::size_t so_far);
  void close();

  HttpServer::Impl& server_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::size_t head_searched_ = 0;  // bytes of the buffer already searched for the head's end
  std::optional<std::string> authorization_;  // the request's first Authorization value, untrimmed
  State state_ = State::Idle;
  bool passed_check_ = false;  // a request of this connection has passed the token check
  bool head_begun_ = false;    // the head's time limit runs (else the kept-alive wait's)
  std::chrono::steady_clock::time_point waiting_since_;  // of the state Idle or Draining
  net::steady_timer keep_alive_timer_;
  std::string stream_session_;
  // The event stream has a write under way; its end waits for it.
  bool stream_writing_ = false;
  bool stream_end_waiting_ = false;
  std::array<char, 512> scratch_{};
};

}  // namespace tessmar::infra::mcp
