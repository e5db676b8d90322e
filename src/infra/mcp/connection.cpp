/*
 * Carries one client through a chain of asynchronous steps: a head is collected, parsed and
 * checked for its token, then routed to POST, GET or DELETE. An ordinary answer ends in send,
 * which either loops back to read_header or goes on to close_after_answer, while an accepted GET
 * turns the connection into an event stream. Pending handlers hold a shared pointer to the
 * connection, which keeps it alive while work is under way. state_ tells those handlers and the
 * server what may still be done with it.
 */
#include "infra/mcp/connection.hpp"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string_view>

#include "infra/mcp/auth.hpp"
#include "infra/mcp/origin.hpp"
#include "infra/mcp/request_head.hpp"

namespace tessmar::infra::mcp {
namespace {

constexpr std::string_view kEndpoint = "/mcp";
constexpr std::string_view kSessionHeader = "Mcp-Session-Id";
constexpr std::string_view kVersionHeader = "MCP-Protocol-Version";
constexpr std::string_view kKeepAliveComment = ": keep-alive\n\n";
// Once the client has sent more than this after the answer, drain() stops reading and closes.
constexpr std::size_t kDrainLimit = std::size_t{64} * 1024;
constexpr std::size_t kHeadReadLimit = std::size_t{64} * 1024;

// The lambda takes unsigned char because std::tolower is undefined for a negative char, which a
// header byte from 0x80 up can be.
std::string lower(std::string_view s) {
  std::string out(s);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The media type without parameters, in lower case: "application/json".
std::string media_type(std::string_view value) {
  // Without a semicolon `end` is npos and the whole value is kept. "Application/JSON ;
  // charset=utf-8" is cut to "Application/JSON ", then trimmed and lowered.
  auto end = value.find(';');
  auto t = value.substr(0, end);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  return lower(t);
}

// Whether an Accept value lists the media type (or "*/*").
bool accepts(std::optional<std::string_view> accept, std::string_view type) {
  if (!accept) return false;
  std::string_view rest = *accept;
  // For "text/event-stream, application/json" the first round compares "text/event-stream"; the
  // second compares the rest, whose leading blank media_type removes.
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    const auto item = media_type(rest.substr(0, comma));
    if (item == type || item == "*/*") return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

// Accepts "/mcp", "/mcp?x=1" and "/mcp/a", but not "/mcpx". The index is in range: a path that
// starts with the endpoint and is not equal to it has at least one more byte.
bool endpoint_path(std::string_view target) {
  const auto path = target.substr(0, target.find('?'));
  return path == kEndpoint || (path.starts_with(kEndpoint) && path[kEndpoint.size()] == '/');
}

}  // namespace

Connection::Connection(HttpServer::Impl& server, net::ip::tcp::socket socket)
    : server_(server), stream_(std::move(socket)), keep_alive_timer_(server.io) {}

void Connection::start() { read_header(); }

// Prepares for one request. The parser is made anew since it handles a single message, but buffer_
// is kept: it may already hold the start of the next request.
void Connection::read_header() {
  state_ = State::Idle;
  parser_.emplace();
  parser_->header_limit(static_cast<std::uint32_t>(server_.setup.limits.header_limit));
  parser_->body_limit(boost::none);  // the limit is set once the token has been checked
  head_searched_ = 0;
  authorization_.reset();
  waiting_since_ = std::chrono::steady_clock::now();
  // A new connection has the head's time from the start; a kept-alive one
  // waits longer for its next request, and has the head's time from its first byte.
  head_begun_ = !passed_check_ || buffer_.size() > 0;
  const auto& limits = server_.setup.limits;
  stream_.expires_after(head_begun_ ? limits.head_timeout : limits.idle_timeout);
  take_head();
}

// The head is read whole before it is parsed, so that its raw bytes can be
// seen: the parser trims the blanks at the end of each field value.
void Connection::take_head() {
  // A view into buffer_, good only until the buffer is next prepared or consumed; each round of
  // take_head therefore makes it afresh.
  const std::string_view bytes(static_cast<const char*>(buffer_.data().data()), buffer_.size());
  const std::size_t limit = server_.setup.limits.header_limit;
  // Only the first `limit` bytes are searched, so a head whose end lies beyond them is refused
  // even if it has arrived in full.
  const std::size_t end = request_head_end(bytes.substr(0, std::min(bytes.size(), limit)), head_searched_);
  if (end != std::string_view::npos) return parse_head(bytes.substr(0, end));
  if (bytes.size() >= limit) return on_header(http::error::header_limit);
  head_searched_ = bytes.size() < 3 ? 0 : bytes.size() - 3;  // the end may straddle the next read
  stream_.async_read_some(buffer_.prepare(beast::read_size(buffer_, kHeadReadLimit)),
                          [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                            // The connection may have been evicted or stopped while this read was
                            // pending.
                            if (self->state_ == State::Closed) return;
                            if (ec) return self->close();
                            self->buffer_.commit(n);
                            if (!self->head_begun_) {
                              // Only the first byte switches the deadline. Later reads do not
                              // renew it, so a head sent in small pieces must still be complete
                              // within head_timeout.
                              self->head_begun_ = true;
                              self->stream_.expires_after(self->server_.setup.limits.head_timeout);
                            }
                            self->take_head();
                          });
}

// `head` ends where the head ends, so any body bytes that came with it stay in buffer_ for the
// later body read.
void Connection::parse_head(std::string_view head) {
  beast::error_code ec;
  const std::size_t used = parser_->put(net::buffer(head.data(), head.size()), ec);
  // A head that has its end but leaves the parser unfinished is treated as an error, which closes
  // the connection without an answer.
  if (!ec && !parser_->is_header_done()) ec = http::error::partial_message;
  if (!ec)
    if (auto value = raw_field_value(head, "Authorization")) authorization_.emplace(*value);
  // Must come after the Authorization value has been copied: `head` points into the bytes released
  // here.
  buffer_.consume(used);
  on_header(ec);
}

void Connection::on_header(beast::error_code ec) {
  if (state_ == State::Closed) return;
  if (ec == http::error::header_limit)
    return refuse(http::status::request_header_fields_too_large, "request header too large");
  if (ec) return close();
  state_ = State::Busy;
  // The time a worker takes must not count against the client's head deadline.
  stream_.expires_never();
  // The token check waits for the engine: off the network thread.
  server_.off_thread(
      [read = server_.setup.read_settings, authorization = std::move(authorization_)] {
        // Fails closed: settings that cannot be read, or an exception, give the same 401 as a
        // wrong token.
        try {
          auto cfg = read();
          std::optional<std::string_view> header;
          if (authorization) header = *authorization;
          return cfg.has_value() && bearer_matches(header, cfg->mcp.token);
        } catch (...) {
          return false;
        }
      },
      [self = shared_from_this()](bool passed) { self->on_authorized(passed); });
}

void Connection::on_authorized(bool passed) {
  if (state_ == State::Closed) return;
  if (!passed) {
    // The exact refusal: no content type, no challenge; the body stays unread.
    Response res{http::status::unauthorized, parser_->get().version()};
    res.body() = "unauthorized";
    res.prepare_payload();
    return send(std::move(res), true);
  }
  // Stays set for the connection's life, but does not spare later requests the check. It gives
  // them the longer idle wait and a later place in the eviction order.
  passed_check_ = true;
  route();
}

// Runs after the token check, so a caller without the token gets 401 whatever the path. The order
// of the tests decides which refusal a request with several faults receives.
void Connection::route() {
  const auto& req = parser_->get();
  if (!endpoint_path(req.target())) return refuse(http::status::not_found, "Not Found");
  if (!host_allowed(field("Host"))) return refuse(http::status::forbidden, "Forbidden: Host header is not allowed");
  if (!origin_allowed(field("Origin"))) return refuse(http::status::forbidden, "Forbidden: Origin is not allowed");
  if (auto v = field(kVersionHeader); v && !protocol_version_supported(*v))
    return refuse(http::status::bad_request, "Bad Request: unsupported MCP-Protocol-Version");
  switch (req.method()) {
    case http::verb::post: return post_message();
    case http::verb::get: return open_stream();
    case http::verb::delete_: return end_session();
    default: {
      Response res{http::status::method_not_allowed, req.version()};
      res.set(http::field::allow, "GET, POST, DELETE");
      res.set(http::field::content_type, "text/plain");
      res.body() = "Method Not Allowed";
      res.prepare_payload();
      return send(std::move(res), true);
    }
  }
}

// The view points into the parsed request and ends with it; read_header replaces the parser.
std::optional<std::string_view> Connection::field(std::string_view name) const {
  const auto& req = parser_->get();
  auto it = req.find(name);
  if (it == req.end()) return std::nullopt;
  return std::string_view(it->value().data(), it->value().size());
}

// On nullptr the refusal is already being written, so the caller must return without sending
// anything else. On success `id` holds a copy of the header value.
Session* Connection::request_session(std::string& id) {
  auto v = field(kSessionHeader);
  if (!v) {
    refuse(http::status::bad_request, "Bad Request: missing Mcp-Session-Id header");
    return nullptr;
  }
  id.assign(*v);
  Session* s = server_.sessions.find(id, SessionTable::Clock::now());
  if (!s) refuse(http::status::not_found, "Not Found: unknown session");
  return s;
}

// Tests everything the head can tell before reading the body, so a request refused here costs no
// body memory. The connection then closes, as the unread body would otherwise be taken for the
// next request.
void Connection::post_message() {
  auto content_type = field("Content-Type");
  if (!content_type || media_type(*content_type) != "application/json")
    return refuse(http::status::unsupported_media_type,
                  "Unsupported Media Type: Content-Type must be application/json");
  auto accept = field("Accept");
  if (!accepts(accept, "application/json") || !accepts(accept, "text/event-stream"))
    return refuse(http::status::not_acceptable,
                  "Not Acceptable: Accept must list application/json and text/event-stream");
  // Catches a declared length early. A chunked body declares none and is stopped by the parser's
  // limit, which on_body turns into the same 413.
  if (auto length = parser_->content_length(); length && *length > server_.setup.limits.body_limit)
    return refuse(http::status::payload_too_large, "Payload Too Large");
  if (field(kSessionHeader)) {
    std::string id;
    if (!request_session(id)) return;
  }
  // A request without a body is complete once its head is parsed; there is nothing to read.
  if (parser_->is_done()) return on_body({});
  parser_->body_limit(server_.setup.limits.body_limit);
  stream_.expires_after(server_.setup.limits.read_timeout);
  http::async_read(stream_, buffer_, *parser_,
                   [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_body(ec); });
}

void Connection::on_body(beast::error_code ec) {
  if (state_ == State::Closed) return;
  if (ec == http::error::body_limit) return refuse(http::status::payload_too_large, "Payload Too Large");
  if (ec) return close();
  stream_.expires_never();
  std::shared_ptr<const McpServer> session_server;
  // Looked up again because the session may have ended while the body was being read.
  if (auto v = field(kSessionHeader)) {
    Session* s = server_.sessions.find(std::string(*v), SessionTable::Clock::now());
    if (!s) return refuse(http::status::not_found, "Not Found: unknown session");
    // The shared pointer keeps the session's server alive while the worker uses it, even if the
    // session is ended meanwhile. The Session pointer itself is not carried across.
    session_server = s->server;
  }
  // Tool bodies may wait for the engine: off the network thread.
  server_.off_thread(
      [body = std::move(parser_->get().body()), session_server, version = server_.setup.server_version] {
        try {
          return handle_message(body, RpcContext{session_server.get(), version});
        } catch (...) {
          RpcReply failed;
          failed.status = 500;
          return failed;
        }
      },
      [self = shared_from_this()](RpcReply reply) { self->on_reply(std::move(reply)); });
}

// Turns the worker's reply into the HTTP answer. The body was moved out of the parser, but the
// version and keep-alive choice are still read from its head.
void Connection::on_reply(RpcReply reply) {
  if (state_ == State::Closed) return;
  const auto& req = parser_->get();
  Response res{static_cast<http::status>(reply.status), req.version()};
  if (reply.opens_session) {
    auto server = std::make_shared<const McpServer>(server_.setup.read_settings, server_.setup.allowed_tools);
    // The table can refuse a new session; the client then gets 503 in place of the reply, and no
    // session id.
    auto id = server_.sessions.open(std::move(server), reply.protocol_version, SessionTable::Clock::now());
    if (!id) return refuse(http::status::service_unavailable, "Service Unavailable: " + id.error());
    res.set(kSessionHeader, *id);
  }
  if (reply.status == 500) return refuse(http::status::internal_server_error, "Internal Server Error");
  // In this mode a 200 reply is wrapped as one event in a complete response with a known length;
  // it does not open a lasting stream. Other replies with a body go out as JSON, and an empty body
  // gets no content type.
  if (reply.status == 200 && !server_.setup.limits.json_answers) {
    res.set(http::field::content_type, "text/event-stream");
    res.set(http::field::cache_control, "no-cache");
    res.body() = "event: message\ndata: " + reply.body + "\n\n";
  } else if (!reply.body.empty()) {
    res.set(http::field::content_type, "application/json");
    res.body() = std::move(reply.body);
  }
  res.keep_alive(req.keep_alive());
  res.prepare_payload();
  // An error status closes the connection even if the client asked to keep it.
  send(std::move(res), !req.keep_alive() || reply.status >= 400);
}

// Makes this connection the session's event stream. The deadline was lifted in on_header and is
// not set again, so the stream may stay open indefinitely.
void Connection::open_stream() {
  if (!accepts(field("Accept"), "text/event-stream"))
    return refuse(http::status::not_acceptable, "Not Acceptable: Accept must list text/event-stream");
  std::string id;
  Session* s = request_session(id);
  if (!s) return;
  // A session has at most one stream. It refers to the connection weakly, so a connection that is
  // gone does not block a new GET.
  if (!s->stream.expired()) return refuse(http::status::conflict, "Conflict: the session already has an event stream");
  s->stream = std::static_pointer_cast<EventStream>(shared_from_this());
  // Lets close() find the session again and release its place.
  stream_session_ = id;
  state_ = State::Streaming;

  auto res = std::make_shared<http::response<http::empty_body>>(http::status::ok, parser_->get().version());
  res->set(http::field::content_type, "text/event-stream");
  res->set(http::field::cache_control, "no-cache");
  res->chunked(true);
  auto sr = std::make_shared<http::response_serializer<http::empty_body>>(*res);
  // Set before the write starts, so that an end_stream arriving during it waits instead of
  // starting a second write. The handler holds `res` and `sr`, which must outlive the write.
  stream_writing_ = true;
  http::async_write_header(stream_, *sr, [self = shared_from_this(), res, sr](beast::error_code ec, std::size_t) {
    if (!self->stream_written(ec)) return;
    self->watch_stream_peer();
    self->send_keep_alive();
  });
}

// Each completed stream write other than the last chunk passes through here, which is where an end
// requested during the write is carried out.
bool Connection::stream_written(beast::error_code ec) {
  stream_writing_ = false;
  if (ec) {
    close();
    return false;
  }
  if (stream_end_waiting_) {
    write_last_chunk();
    return false;
  }
  return state_ == State::Streaming;
}

// Each round waits, writes one comment and then arms the next, so two keep-alive writes cannot
// overlap. The interval counts from the end of the previous write.
void Connection::send_keep_alive() {
  keep_alive_timer_.expires_after(server_.setup.limits.keep_alive);
  keep_alive_timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
    // The state is tested too, because a timer that has already expired can deliver success
    // despite a later cancel.
    if (ec || self->state_ != State::Streaming) return;
    self->stream_writing_ = true;
    net::async_write(self->stream_, http::make_chunk(net::buffer(kKeepAliveComment.data(), kKeepAliveComment.size())),
                     [self](beast::error_code ec, std::size_t) {
                       if (self->stream_written(ec)) self->send_keep_alive();
                     });
  });
}

// A client sends nothing on an event stream: whatever arrives, or the end, closes it.
void Connection::watch_stream_peer() {
  stream_.async_read_some(net::buffer(scratch_),
                          [self = shared_from_this()](beast::error_code, std::size_t) { self->close(); });
}

void Connection::end_stream() {
  if (state_ != State::Streaming) return;
  // Cleared so that close() leaves the session table alone: the stream is ending from the
  // session's side.
  stream_session_.clear();
  // Busy rather than Streaming, so that on_server_stop lets the last chunk go out instead of
  // closing at once.
  state_ = State::Busy;
  keep_alive_timer_.cancel();
  // One write at a time on the stream: the last chunk follows the one under way.
  if (stream_writing_) {
    stream_end_waiting_ = true;
    return;
  }
  write_last_chunk();
}

void Connection::write_last_chunk() {
  stream_end_waiting_ = false;
  net::async_write(stream_, http::make_chunk_last(),
                   [self = shared_from_this()](beast::error_code, std::size_t) { self->close(); });
}

// Answers 200 with an empty body. The connection outlives the session if the client keeps it
// alive, and can carry further requests.
void Connection::end_session() {
  std::string id;
  if (!request_session(id)) return;
  server_.sessions.end(id);
  Response res{http::status::ok, parser_->get().version()};
  res.keep_alive(parser_->get().keep_alive());
  res.prepare_payload();
  send(std::move(res), !parser_->get().keep_alive());
}

void Connection::refuse(http::status status, std::string_view text) {
  // 11 is how Beast writes HTTP/1.1; it serves when there is no parser to take the version from.
  Response res{status, parser_ ? parser_->get().version() : 11};
  res.set(http::field::content_type, "text/plain");
  res.body() = std::string(text);
  res.prepare_payload();
  send(std::move(res), true);
}

// The common end of ordinary answers and refusals. Once the server is stopping each answer is the
// last on its connection, whatever the caller asked.
void Connection::send(Response response, bool close_after) {
  state_ = State::Busy;
  close_after = close_after || server_.stopping;
  if (close_after) response.keep_alive(false);
  // The write refers to the response until it completes, so the handler shares ownership of it.
  auto res = std::make_shared<Response>(std::move(response));
  stream_.expires_after(server_.setup.limits.read_timeout);
  http::async_write(stream_, *res, [self = shared_from_this(), res, close_after](beast::error_code ec, std::size_t) {
    if (ec) return self->close();
    if (close_after) return self->close_after_answer();
    self->read_header();
  });
}

// Stops sending, then reads and drops what the client still sends for a
// moment, so that unread request bytes do not turn the close into a reset
// that could destroy the answer before the client has read it.
void Connection::close_after_answer() {
  beast::error_code ec;
  stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ec);
  if (ec) return close();
  state_ = State::Draining;
  waiting_since_ = std::chrono::steady_clock::now();
  // Set once for the whole drain, not per read: a client that keeps sending cannot hold the
  // connection beyond this second.
  stream_.expires_after(std::chrono::seconds(1));
  drain(0);
}

void Connection::drain(std::size_t so_far) {
  stream_.async_read_some(net::buffer(scratch_),
                          [self = shared_from_this(), so_far](beast::error_code ec, std::size_t n) {
                            // The limit is 65,536 bytes: with 65,500 dropped so far, a read of 36
                            // continues and one of 37 closes.
                            if (ec || so_far + n > kDrainLimit) return self->close();
                            self->drain(so_far + n);
                          });
}

// Ranks compare by tier, then by age: a first head waiting for 1 second goes before a kept-alive
// connection idle for a minute.
std::optional<EvictionRank> Connection::eviction_rank() const {
  using Tier = EvictionRank::Tier;
  switch (state_) {
    case State::Idle: return EvictionRank{passed_check_ ? Tier::KeptAlive : Tier::FirstHead, waiting_since_};
    case State::Draining: return EvictionRank{Tier::Closing, waiting_since_};
    case State::Busy:
    case State::Streaming:
    case State::Closed: return std::nullopt;
  }
  return std::nullopt;
}

void Connection::evict() { close(); }

// Busy connections close through send(), which sees the server's stopping flag; draining ones end
// by their own limits.
void Connection::on_server_stop() {
  if (state_ == State::Idle || state_ == State::Streaming) close();
}

// Can be called repeatedly. Closing the socket makes pending operations finish with an error, and
// their handlers may call this again; the state set first turns that into a no-op.
void Connection::close() {
  if (state_ == State::Closed) return;
  state_ = State::Closed;
  keep_alive_timer_.cancel();
  beast::error_code ec;
  stream_.socket().shutdown(net::ip::tcp::socket::shutdown_both, ec);
  stream_.socket().close(ec);
  server_.connections.erase(this);
  if (!stream_session_.empty()) {
    // The session may be gone already. If it is still there, its place is freed so that the client
    // can open a new stream.
    if (Session* s = server_.sessions.find(stream_session_, SessionTable::Clock::now())) s->stream.reset();
    stream_session_.clear();
  }
}

}  // namespace tessmar::infra::mcp
