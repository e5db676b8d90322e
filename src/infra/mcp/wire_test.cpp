// The HTTP side of the MCP server, spoken to by a raw client on loopback.

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <thread>

#include "infra/mcp/http_server.hpp"
#include "log/log.hpp"
#include "support/patience.hpp"

namespace tessmar::infra::mcp {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using nlohmann::json;

// Both the stored token in Settings and the default Authorization value of Req come from this
// constant. The chunked request in BodiesOverOneMebibyteAreRefused spells it out by hand, so a
// change here has to be made there as well.
constexpr std::string_view kWireToken = "wire-token";
constexpr std::string_view kInit =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-11-25","capabilities":{},"clientInfo":{"name":"raw","version":"1"}}})";
constexpr std::string_view kPing = R"({"jsonrpc":"2.0","id":2,"method":"ping"})";

// Settings with a token the test can change.
struct Settings {
  // Guards cfg: the server calls the reader while it serves, and tests replace the token from
  // their own thread in the meantime.
  std::mutex mutex;
  core::config::AppConfig cfg = [] {
    auto c = core::config::AppConfig::defaults();
    c.mcp.enabled = true;
    c.mcp.token = std::string(kWireToken);
    return c;
  }();
  // The returned function holds a pointer to this object, so the Settings must outlive the server
  // that reads through it. Each call builds its result from cfg under the lock, which means that a
  // token changed between two calls shows in the next one.
  SettingsReader reader() {
    return [this] {
      std::lock_guard lock(mutex);
      return Result<core::config::AppConfig>(cfg);
    };
  }
};

struct Server {
  // Starts a real server on a port the system picks (port 0), so tests do not compete for a fixed
  // one. Without a reader the server reads this object's own settings, which a test may change
  // while the server runs.
  explicit Server(ServerLimits limits = {}, SettingsReader reader = {}) {
    log::set_stdout_enabled(false);
    // Replaces whatever the caller set: at 50 ms a test sees a keep-alive comment on an event
    // stream almost at once.
    limits.keep_alive = std::chrono::milliseconds(50);
    auto s = HttpServer::bind(0, ServerSetup{reader ? reader : settings.reader(), std::nullopt, "1.0.0", limits});
    EXPECT_TRUE(s) << s.error();
    server = *s;
    server->start({});
  }
  // Stops the server and waits until it has ended before the members go. A test may have stopped
  // it already, so stop and wait_stopped are also called on a stopped server.
  ~Server() {
    server->stop();
    EXPECT_TRUE(server->wait_stopped(tessmar::testing::kPatience));
  }
  // Declared before server and so destroyed after it, because the default reader points into this
  // member.
  Settings settings;
  std::shared_ptr<HttpServer> server;
  std::uint16_t port() const { return server->port(); }
};

struct Answer {
  unsigned status = 0;
  // Keyed by the name exactly as the server wrote it, so lookups here are case-sensitive although
  // HTTP names are not. When a name comes twice, the later value replaces the earlier one.
  std::map<std::string, std::string> headers;
  std::string body;
  bool keep_alive = false;
};

// A blocking client that puts raw bytes on the wire, so that tests can send requests a proper HTTP
// library would refuse to build. The reads share buffer_, because a parser may take more from the
// socket than its own message needs; the methods with a limit run an asynchronous read on io_
// instead.
class Client {
 public:
  // Throws boost::system::system_error when nobody listens on the port, which
  // StoppingClosesIdleKeptAliveConnectionsAndStreams relies on.
  explicit Client(std::uint16_t port) : socket_(io_) { socket_.connect({net::ip::make_address_v4("127.0.0.1"), port}); }

  void write(std::string_view bytes) { net::write(socket_, net::buffer(bytes.data(), bytes.size())); }

  // Everything until the server closes the connection.
  std::string read_all() {
    // Starts with what an earlier parsed read left in the buffer; those bytes have already left
    // the socket and would otherwise be missing from the result.
    std::string out(buffer_.size(), '\0');
    net::buffer_copy(net::buffer(out), buffer_.data());
    buffer_.consume(buffer_.size());
    boost::system::error_code ec;
    std::array<char, 4096> chunk;
    for (;;) {
      const auto n = socket_.read_some(net::buffer(chunk), ec);
      // Any error ends the loop, the normal end of the connection included, so the bytes received
      // up to then are still returned.
      if (ec) break;
      out.append(chunk.data(), n);
    }
    return out;
  }

  // One whole answer.
  Answer read() {
    http::response_parser<http::string_body> parser;
    // 8u << 20 is 8,388,608 bytes; a longer body makes the read throw.
    parser.body_limit(8u << 20);
    // Blocks without a limit and throws when the connection ends before the answer is whole. Bytes
    // beyond the answer stay in buffer_ for the next read.
    http::read(socket_, buffer_, parser);
    return answer_of(parser.get());
  }

  // One whole answer, or none when it has not come within `limit` or the connection ended first.
  std::optional<Answer> read_within(std::chrono::milliseconds limit) {
    http::response_parser<http::string_body> parser;
    parser.body_limit(8u << 20);
    beast::error_code result;
    // Asynchronous because the blocking read takes no deadline. The handler and the parser use
    // locals of this method, so the operation must be over before the method returns.
    http::async_read(socket_, buffer_, parser, [&](beast::error_code ec, std::size_t) { result = ec; });
    if (!run_until(std::chrono::steady_clock::now() + limit) || result) return std::nullopt;
    return answer_of(parser.get());
  }

  // True when the server closes the connection within `limit` (what it still sends is skipped).
  bool closed_within(std::chrono::milliseconds limit) {
    // One deadline for all the reads together: a server that keeps sending small pieces does not
    // extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::array<char, 512> chunk;
    for (;;) {
      beast::error_code result;
      socket_.async_read_some(net::buffer(chunk), [&](beast::error_code ec, std::size_t) { result = ec; });
      if (!run_until(deadline)) return false;
      // An orderly end and a reset both count as closed, since a server that closes with unread
      // input may cause a reset. Any other error gives false.
      if (result) return result == net::error::eof || result == net::error::connection_reset;
    }
  }

  // Reads the header of a streamed answer, then returns.
  unsigned read_stream_header() {
    // A parser serves a single message, so each stream gets a new one. With empty_body just the
    // header is parsed, and the start of the body that came along stays in buffer_ for
    // read_stream_until.
    stream_parser_.emplace();
    http::read_header(socket_, buffer_, *stream_parser_);
    return stream_parser_->get().result_int();
  }
  // The next bytes of the stream body (chunk framing included) until `needle` shows.
  std::string read_stream_until(std::string_view needle) {
    std::string seen;
    std::array<char, 512> chunk;
    // Takes over the body bytes that read_header already pulled from the socket; reading the
    // socket alone would miss a comment that arrived together with the header.
    seen.append(static_cast<const char*>(buffer_.data().data()), buffer_.size());
    buffer_.consume(buffer_.size());
    while (seen.find(needle) == std::string::npos) {
      boost::system::error_code ec;
      const auto n = socket_.read_some(net::buffer(chunk), ec);
      // When the connection ends first, the text seen so far is returned without the needle, so
      // callers look for it again. Text received after the needle is returned too and is not seen
      // by a later call.
      if (ec) break;
      seen.append(chunk.data(), n);
    }
    return seen;
  }

  // True when the server closes the connection (what it still sends is skipped).
  bool closed_by_server() {
    // Waits without a limit, unlike closed_within, so it suits places where the server is already
    // bound to close.
    boost::system::error_code ec;
    std::array<char, 512> chunk;
    while (!ec) socket_.read_some(net::buffer(chunk), ec);
    return ec == net::error::eof || ec == net::error::connection_reset;
  }

 private:
  static Answer answer_of(const http::response<http::string_body>& res) {
    Answer a;
    a.status = res.result_int();
    for (const auto& f : res) a.headers[std::string(f.name_string())] = std::string(f.value());
    a.body = res.body();
    a.keep_alive = res.keep_alive();
    return a;
  }

  // Runs the operation started on the client's context: true when it ended
  // before the deadline; else it is cancelled.
  bool run_until(std::chrono::steady_clock::time_point deadline) {
    // A context that ran out of work stays stopped, and a run on it would return at once without
    // handling the new operation.
    io_.restart();
    if (io_.run_until(deadline) > 0) return true;
    boost::system::error_code ignored;
    socket_.cancel(ignored);
    io_.restart();
    // Cancelling just makes the pending read finish with an error; its handler still has to run.
    // Draining the context here keeps it from writing later into locals of a caller that has
    // returned.
    io_.run();
    return false;
  }

  // Declared before the socket, which is built from it and must be destroyed first.
  net::io_context io_;
  net::ip::tcp::socket socket_;
  // Bytes taken from the socket but not yet used. It outlives the single calls so that answers
  // following one another on a kept-alive connection are not cut.
  beast::flat_buffer buffer_;
  std::optional<http::response_parser<http::empty_body>> stream_parser_;
};

// Connections that never send a whole head, kept open as a hostile local
// process would: silent ones, and slow ones that send one byte of an endless
// head a second. Each one the server closes is opened again 0.5 s to 1.5 s
// later (spread, so that the crowd presses steadily rather than in bursts),
// on a thread of its own.
class Crowd {
 public:
  // The first `silent` members send nothing, the rest are slow. The first connections are queued
  // before the thread starts, so run() finds work and does not return at once, and the members are
  // filled in before another thread touches them.
  Crowd(std::uint16_t port, int silent, int slow) : endpoint_(net::ip::make_address_v4("127.0.0.1"), port) {
    for (int i = 0; i < silent + slow; ++i) {
      // Scatters the members over one second: i = 0, 1, 2, 3 gives 0, 389, 778 and 167 ms. As 389
      // and 1000 share no factor, no delay repeats among the first 1000 members. Adding 500 ms
      // yields the reopening delay of 500 to 1499 ms.
      const auto spread = std::chrono::milliseconds((i * 389) % 1000);
      // Held by pointer so that a member keeps its address while the vector grows; pending
      // handlers refer to it.
      members_.push_back(std::make_unique<Member>(io_, i >= silent, spread + std::chrono::milliseconds(500)));
      open_after(*members_.back(), spread);
    }
    thread_ = std::thread([this] { io_.run(); });
  }
  // The context is stopped first, since the members keep reopening and run() would otherwise not
  // come to an end. After the join no handler runs any more, and the sockets and timers can be
  // destroyed.
  ~Crowd() {
    io_.stop();
    thread_.join();
  }
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;

  // How many of its connections the server has closed so far.
  int closed() const { return closed_.load(); }

 private:
  struct Member {
    Member(net::io_context& io, bool slow, std::chrono::milliseconds again_after)
        : socket(io), tick(io), again(io), slow(slow), again_after(again_after) {}
    net::ip::tcp::socket socket;
    // tick paces the bytes of a slow member, again holds the delay before the next connection.
    net::steady_timer tick, again;
    bool slow;
    std::chrono::milliseconds again_after;
    unsigned generation = 0;  // of the socket: handlers of an earlier one do nothing
    std::size_t sent = 0;
    // Target of the pending read. Its content is not looked at, but it has to live as long as the
    // read does.
    std::array<char, 256> scratch{};
  };

  void open_after(Member& m, std::chrono::milliseconds delay) {
    m.again.expires_after(delay);
    m.again.async_wait([this, &m](boost::system::error_code ec) {
      if (ec) return;
      // The previous socket was closed by reopen, so each attempt starts on a new one.
      m.socket = net::ip::tcp::socket(io_);
      // The handlers of this connection carry the number along and compare it when they run. If a
      // connection starts as 1, reopen makes it 2 and the next attempt 3, so a late handler with 1
      // no longer matches.
      const unsigned generation = ++m.generation;
      m.socket.async_connect(endpoint_, [this, &m, generation](boost::system::error_code ec) {
        if (generation != m.generation) return;
        // A refused connection is tried again after the usual delay without counting as closed by
        // the server.
        if (ec) return reopen(m);
        // The read is started for silent members too, as it is how the crowd learns that the
        // server has closed a connection.
        watch(m, generation);
        m.sent = 0;
        if (m.slow) trickle(m, generation);
      });
    });
  }

  // Whatever the server does (it closes the connection) ends this one.
  void watch(Member& m, unsigned generation) {
    // Neither the error nor the size matters: an answer such as a timeout status followed by a
    // close counts once, because reopen makes the rest of this connection stale.
    m.socket.async_read_some(net::buffer(m.scratch), [this, &m, generation](boost::system::error_code, std::size_t) {
      if (generation != m.generation) return;
      ++closed_;
      reopen(m);
    });
  }

  // Sends one byte, then calls itself through the timer a second later. The fixed start is 45
  // bytes long; after that it sends 'a' as part of the X-Slow value, and as no line end follows,
  // the head never becomes complete.
  void trickle(Member& m, unsigned generation) {
    static constexpr std::string_view kSlowHead = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    const char byte = m.sent < kSlowHead.size() ? kSlowHead[m.sent] : 'a';
    ++m.sent;
    boost::system::error_code ignored;
    // A failed write needs no handling here, since the pending read of watch notices the closed
    // connection and reopens it.
    m.socket.write_some(net::buffer(&byte, 1), ignored);
    m.tick.expires_after(std::chrono::seconds(1));
    m.tick.async_wait([this, &m, generation](boost::system::error_code ec) {
      // The error tells of a timer cancelled in time. The generation also catches a wait that had
      // already expired when reopen cancelled it, which would otherwise write into the next
      // connection.
      if (!ec && generation == m.generation) trickle(m, generation);
    });
  }

  void reopen(Member& m) {
    // Raised before the close, so that the handlers the close brings to an end find themselves
    // outdated and do not count a second closing.
    ++m.generation;
    boost::system::error_code ignored;
    m.socket.close(ignored);
    m.tick.cancel();
    open_after(m, m.again_after);
  }

  net::io_context io_;
  net::ip::tcp::endpoint endpoint_;
  std::vector<std::unique_ptr<Member>> members_;
  std::atomic<int> closed_{0};
  std::thread thread_;
};

// The defaults form a request the server accepts once a body is set, so a test changes just the
// part it is about. An empty optional leaves its header out, while an empty string sends the
// header with no value.
struct Req {
  std::string method = "POST";
  std::string target = "/mcp";
  std::optional<std::string> auth = "Bearer " + std::string(kWireToken);
  std::string host = "127.0.0.1";
  std::optional<std::string> content_type = "application/json";
  std::optional<std::string> accept = "application/json, text/event-stream";
  std::optional<std::string> session;
  // Whole header lines without the line end. They follow the Authorization header, an order that
  // OnlyTheFirstAuthorizationHeaderCounts depends on.
  std::vector<std::string> extra;
  std::string body;

  // Joins the values without checking or escaping them, which lets a test send folded lines and
  // trailing blanks. Content-Type and Content-Length go out with POST only.
  std::string text() const {
    std::string t = method + " " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    if (auth) t += "Authorization: " + *auth + "\r\n";
    if (content_type && method == "POST") t += "Content-Type: " + *content_type + "\r\n";
    if (accept) t += "Accept: " + *accept + "\r\n";
    if (session) t += "Mcp-Session-Id: " + *session + "\r\n";
    for (const auto& e : extra) t += e + "\r\n";
    if (method == "POST") t += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return t + "\r\n" + body;
  }
};

Answer exchange(Client& c, const Req& r) {
  c.write(r.text());
  return c.read();
}

// Expects exactly one event with its data on one line. The 21 characters of the prefix and the two
// closing line ends are cut off, and what remains must be a whole JSON text or the parse throws.
json sse_message(const Answer& a) {
  EXPECT_EQ(a.headers.at("Content-Type"), "text/event-stream");
  EXPECT_TRUE(a.body.starts_with("event: message\ndata: ")) << a.body;
  EXPECT_TRUE(a.body.ends_with("\n\n")) << a.body;
  const auto data = a.body.substr(std::string_view("event: message\ndata: ").size());
  return json::parse(data.substr(0, data.size() - 2));
}

// Leaves the connection open, so the caller can go on using it for the session. The id is empty
// when the answer carries no such header.
std::string open_session(Client& c) {
  Req r;
  r.body = kInit;
  auto a = exchange(c, r);
  EXPECT_EQ(a.status, 200u);
  EXPECT_EQ(sse_message(a)["result"]["serverInfo"]["name"], "tessmar-mcp");
  return a.headers["Mcp-Session-Id"];
}

// A ping of the session on a connection of its own: the answer's status.
unsigned ping(std::uint16_t port, const std::string& session) {
  Client c(port);
  Req r;
  r.session = session;
  r.body = kPing;
  return exchange(c, r).status;
}

// The request that opens the session's event stream.
Req stream_request(const std::string& session) {
  Req get;
  get.method = "GET";
  get.accept = "text/event-stream";
  get.session = session;
  return get;
}

TEST(Wire, WrongTokenGetsTheExactRefusalAndTheConnectionCloses) {
  Server s;
  Client c(s.port());
  Req r;
  r.auth = "Bearer wrong";
  r.body = std::string(kInit);
  c.write(r.text());
  // Compares every byte up to the close, so an additional header such as Date or Content-Type
  // would fail here, and a connection left open would keep read_all waiting.
  EXPECT_EQ(c.read_all(), "HTTP/1.1 401 Unauthorized\r\nContent-Length: 12\r\nConnection: close\r\n\r\nunauthorized");
}

TEST(Wire, TheAuthorizationValueIsComparedAsSent) {
  Server s;
  struct Case {
    const char* why;
    std::string token;
    std::optional<std::string> auth;  // the bytes after "Authorization: ", none: no such header
    unsigned status;
  };
  const std::string t(kWireToken);
  // The cases with a blank, a tab or a folded line would pass if the value were trimmed or
  // unfolded first, as HTTP parsers commonly do. The stored tokens with a blank at either end show
  // the opposite side: such a token works when sent unchanged.
  const std::vector<Case> cases = {
      {"exact", t, "Bearer " + t, 200},
      {"no header", t, std::nullopt, 401},
      {"empty value", t, "", 401},
      {"lower-case scheme", t, "bearer " + t, 401},
      {"two spaces", t, "Bearer  " + t, 401},
      {"token with more", t, "Bearer " + t + "x", 401},
      {"scheme alone", t, "Bearer", 401},
      {"other scheme", t, "Basic " + t, 401},
      {"a blank after the token", t, "Bearer " + t + " ", 401},
      {"a tab after the token", t, "Bearer " + t + "\t", 401},
      {"a value folded over two lines", t, "Bearer\r\n " + t, 401},
      {"a stored token ending in a blank, sent with it", t + " ", "Bearer " + t + " ", 200},
      {"a stored token ending in a blank, sent without it", t + " ", "Bearer " + t, 401},
      {"a stored token beginning with a blank, sent with it", " " + t, "Bearer  " + t, 200},
  };
  for (const Case& k : cases) {
    {
      // The server keeps running, so the cases also show that a changed token holds for the next
      // request without a restart.
      std::lock_guard lock(s.settings.mutex);
      s.settings.cfg.mcp.token = k.token;
    }
    Client c(s.port());
    Req r;
    r.auth = k.auth;
    r.body = kInit;
    EXPECT_EQ(exchange(c, r).status, k.status) << k.why;
  }
}

TEST(Wire, OnlyTheFirstAuthorizationHeaderCounts) {
  Server s;
  Client c(s.port());
  Req r;
  r.auth = "Bearer wrong";
  // text() writes this line after the wrong one, so a server that took the last or any matching
  // header would answer 200.
  r.extra = {"Authorization: Bearer " + std::string(kWireToken)};
  r.body = kInit;
  EXPECT_EQ(exchange(c, r).status, 401u);
}

TEST(Wire, EmptyConfiguredTokenRefusesEverything) {
  Server s;
  {
    std::lock_guard lock(s.settings.mutex);
    s.settings.cfg.mcp.token.clear();
  }
  Client c(s.port());
  Req r;
  // Equal to "Bearer " followed by the empty token, so a plain comparison would let this request
  // in; the refusal needs a rule of its own.
  r.auth = "Bearer ";
  r.body = kInit;
  EXPECT_EQ(exchange(c, r).status, 401u);
}

TEST(Wire, TheTokenIsCheckedBeforeTheHostAndTheHostBeforeTheTransport) {
  Server s;
  struct Case {
    std::optional<std::string> auth;
    std::string host;
    std::vector<std::string> extra;
    unsigned status;
  };
  const std::string good = "Bearer " + std::string(kWireToken);
  // The first case has both a wrong token and a foreign host, and 401 shows which is checked
  // first. The accepted cases name loopback hosts and origins with various ports, so the port does
  // not have to be the one the server listens on.
  for (const Case& k : std::vector<Case>{{"Bearer nope", "evil.example", {}, 401},
                                         {good, "evil.example", {}, 403},
                                         {good, "localhost:18788", {}, 200},
                                         {good, "[::1]:80", {}, 200},
                                         {good, "127.0.0.1", {"Origin: http://evil.example"}, 403},
                                         {good, "127.0.0.1", {"Origin: http://localhost:5173"}, 200}}) {
    Client c(s.port());
    Req r;
    r.auth = k.auth;
    r.host = k.host;
    r.extra = k.extra;
    r.body = kInit;
    EXPECT_EQ(exchange(c, r).status, k.status) << k.host;
  }
}

TEST(Wire, RefusesWhatTheTransportCannotServe) {
  Server s;
  struct Case {
    const char* why;
    Req req;
    unsigned status;
  };
  // Starts each case from a valid initialize request, so that the status follows from the edit
  // alone.
  auto req = [](auto edit) {
    Req r;
    r.body = kInit;
    edit(r);
    return r;
  };
  const std::vector<Case> cases = {
      {"other path", req([](Req& r) { r.target = "/other"; }), 404},
      {"path that only begins like the endpoint", req([](Req& r) { r.target = "/mcpx"; }), 404},
      {"path below the endpoint", req([](Req& r) { r.target = "/mcp/sub?x=1"; }), 200},
      {"other method", req([](Req& r) { r.method = "PUT"; }), 405},
      {"no event streams accepted", req([](Req& r) { r.accept = "application/json"; }), 406},
      {"no Accept", req([](Req& r) { r.accept.reset(); }), 406},
      {"other content type", req([](Req& r) { r.content_type = "text/plain"; }), 415},
      {"content type with parameters", req([](Req& r) { r.content_type = "application/json; charset=utf-8"; }), 200},
      {"unknown session", req([](Req& r) {
         r.session = "00000000000000000000000000000000";
         r.body = kPing;
       }),
       404},
      {"request without a session", req([](Req& r) { r.body = kPing; }), 400},
      {"not JSON", req([](Req& r) { r.body = "{"; }), 400},
      {"unsupported protocol version header", req([](Req& r) { r.extra = {"MCP-Protocol-Version: 1999-01-01"}; }), 400},
      {"GET without a session", req([](Req& r) {
         r.method = "GET";
         r.accept = "text/event-stream";
       }),
       400},
      {"DELETE of an unknown session", req([](Req& r) {
         r.method = "DELETE";
         r.session = "ffffffffffffffffffffffffffffffff";
       }),
       404},
  };
  for (const auto& k : cases) {
    // A new connection for each case, as a refusal may close the one it came on.
    Client c(s.port());
    const auto a = exchange(c, k.req);
    EXPECT_EQ(a.status, k.status) << k.why << ": " << a.body;
    if (k.status == 405) {
      EXPECT_EQ(a.headers.at("Allow"), "GET, POST, DELETE");
    }
    if (std::string_view(k.why) == "not JSON") {
      // -32700 is the JSON-RPC code for a parse error.
      EXPECT_EQ(json::parse(a.body)["error"]["code"], -32700);
    }
  }
}

TEST(Wire, BodiesOverOneMebibyteAreRefused) {
  Server s;
  {
    Client c(s.port());
    Req r;
    r.body = std::string(1024 * 1024 + 1, ' ');
    // With a declared length of 1,048,577 the refusal has to come from the header alone; a server
    // that waited for the body would leave the read below hanging.
    c.write(r.text().substr(0, r.text().size() - r.body.size()));  // the header only
    EXPECT_EQ(c.read().status, 413u);
  }
  {
    // Without a declared length the limit is found while reading.
    Client c(s.port());
    // Written by hand because Req always declares a length for a POST. The token must match
    // kWireToken.
    std::string head =
        "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer wire-token\r\nContent-Type: application/json\r\n"
        "Accept: application/json, text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n";
    c.write(head);
    const std::string piece(64 * 1024, ' ');
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    // Sixteen pieces of 65,536 bytes are exactly 1,048,576, so the seventeenth crosses the limit.
    // The closing chunk is never sent, so the answer cannot depend on the end of the body.
    for (int i = 0; i < 17; ++i) c.write(std::string(size) + piece + "\r\n");
    EXPECT_EQ(c.read().status, 413u);
  }
  {
    Client c(s.port());
    Req r;
    // Blanks after a JSON text are allowed, so the padded body has exactly 1,048,576 bytes and is
    // still a valid initialize request.
    r.body = std::string(kInit) + std::string(1024 * 1024 - kInit.size(), ' ');
    EXPECT_EQ(exchange(c, r).status, 200u) << "exactly the limit";
  }
}

TEST(Wire, OversizedHeadersAreRefused) {
  Server s;
  Client c(s.port());
  Req r;
  r.extra = {"X-Filler: " + std::string(20000, 'a')};
  r.body = kInit;
  EXPECT_EQ(exchange(c, r).status, 431u);
}

TEST(Wire, ASessionOnOneKeptAliveConnection) {
  Server s;
  Client c(s.port());
  Req init;
  init.body = kInit;
  auto a = exchange(c, init);
  ASSERT_EQ(a.status, 200u);
  EXPECT_TRUE(a.keep_alive);
  const std::string id = a.headers["Mcp-Session-Id"];
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
  EXPECT_EQ(a.headers["Cache-Control"], "no-cache");
  EXPECT_EQ(sse_message(a)["result"]["protocolVersion"], "2025-11-25");

  // A notification has no id and gets no JSON-RPC answer, hence 202 with neither body nor content
  // type.
  Req note;
  note.session = id;
  note.body = R"({"jsonrpc":"2.0","method":"notifications/initialized"})";
  note.extra = {"MCP-Protocol-Version: 2025-11-25"};
  auto n = exchange(c, note);
  EXPECT_EQ(n.status, 202u);
  EXPECT_TRUE(n.body.empty());
  EXPECT_EQ(n.headers.count("Content-Type"), 0u);

  Req ping;
  ping.session = id;
  ping.body = kPing;
  auto p = exchange(c, ping);
  ASSERT_EQ(p.status, 200u);
  EXPECT_EQ(sse_message(p), json::parse(R"({"jsonrpc":"2.0","id":2,"result":{}})"));

  Req call = ping;
  call.body = R"({"jsonrpc":"2.0","id":"c","method":"tools/call","params":{"name":"nope"}})";
  // The failure is reported inside a normal event as a JSON-RPC error; -32602 is the standard code
  // for invalid parameters.
  EXPECT_EQ(sse_message(exchange(c, call))["error"], json::parse(R"({"code":-32602,"message":"tool not found"})"));

  Req del;
  del.method = "DELETE";
  del.session = id;
  EXPECT_EQ(exchange(c, del).status, 200u);
  // The 404 arrives on the same connection: ending the session does not end the connection.
  EXPECT_EQ(exchange(c, ping).status, 404u) << "the session has ended";
}

TEST(Wire, OneEventStreamPerSessionWithKeepAlivesUntilTheSessionEnds) {
  Server s;
  Client c(s.port());
  const std::string id = open_session(c);

  Client stream(s.port());
  Req get;
  get.method = "GET";
  get.accept = "text/event-stream";
  get.session = id;
  stream.write(get.text());
  ASSERT_EQ(stream.read_stream_header(), 200u);
  const std::string seen = stream.read_stream_until(": keep-alive\n\n");
  // The comment with its two line ends is 14 bytes long, which is e in the hexadecimal chunk size.
  EXPECT_NE(seen.find("e\r\n: keep-alive\n\n\r\n"), std::string::npos) << "one chunk per comment: " << seen;

  Client second(s.port());
  // The first stream is still open, so the session's single place for a stream is taken.
  EXPECT_EQ(exchange(second, get).status, 409u);

  Req del;
  del.method = "DELETE";
  del.session = id;
  EXPECT_EQ(exchange(c, del).status, 200u);
  // A chunk of size zero marks the end of a chunked body, so the client can tell an orderly end
  // from a broken connection.
  const std::string rest = stream.read_stream_until("0\r\n\r\n");
  EXPECT_NE(rest.find("0\r\n\r\n"), std::string::npos) << "the stream ends with the last chunk";
  EXPECT_TRUE(stream.closed_by_server());
}

TEST(Wire, AClosedStreamFreesItsPlace) {
  Server s;
  Client c(s.port());
  const std::string id = open_session(c);
  Req get;
  get.method = "GET";
  get.accept = "text/event-stream";
  get.session = id;
  {
    // Leaving this block closes the socket without a DELETE, so the session lives on and just its
    // stream is gone.
    Client stream(s.port());
    stream.write(get.text());
    ASSERT_EQ(stream.read_stream_header(), 200u);
  }
  // The server notices the close; a new stream is then allowed.
  const auto deadline = std::chrono::steady_clock::now() + tessmar::testing::kPatience;
  // Until the server has noticed the close, a new stream may still be refused, so the request is
  // repeated on new connections. The first 200 ends the test successfully.
  while (std::chrono::steady_clock::now() < deadline) {
    Client again(s.port());
    again.write(get.text());
    if (again.read_stream_header() == 200u) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  FAIL() << "the session kept its closed stream";
}

TEST(Wire, AnswersAsJsonWhenSetUpSo) {
  ServerLimits limits;
  limits.json_answers = true;
  Server s(limits);
  Client c(s.port());
  Req r;
  r.body = kInit;
  // open_session does not fit here, as it expects the answer in the form of an event.
  auto a = exchange(c, r);
  EXPECT_EQ(a.headers["Content-Type"], "application/json");
  EXPECT_EQ(json::parse(a.body)["result"]["serverInfo"]["name"], "tessmar-mcp");
}

TEST(Wire, StoppingClosesIdleKeptAliveConnectionsAndStreams) {
  auto s = std::make_unique<Server>();
  Client idle(s->port());
  const std::string id = open_session(idle);
  Client stream(s->port());
  Req get;
  get.method = "GET";
  get.accept = "text/event-stream";
  get.session = id;
  stream.write(get.text());
  ASSERT_EQ(stream.read_stream_header(), 200u);
  // Stopped by hand while the Server object stays alive, so that both clients and the port can be
  // examined afterwards.
  s->server->stop();
  EXPECT_TRUE(s->server->wait_stopped(tessmar::testing::kPatience));
  EXPECT_TRUE(idle.closed_by_server());
  EXPECT_TRUE(stream.closed_by_server());
  EXPECT_THROW(Client{s->port()}, boost::system::system_error) << "no longer listening";
}

TEST(Wire, AStalledEngineDoesNotHoldUpOtherConnections) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  int calls = 0;
  Settings settings;
  auto normal = settings.reader();
  // The settings reader serves as the place to stall, because the server calls it while handling a
  // request. What it captures is declared before the server and therefore outlives it.
  Server s({}, [&]() -> Result<core::config::AppConfig> {
    std::unique_lock lock(m);
    if (++calls == 1) {  // the first request stalls
      cv.notify_all();
      // Waiting gives up the mutex, so the reader calls of other requests can pass through while
      // this one is held.
      cv.wait(lock, [&] { return release; });
    }
    lock.unlock();
    return normal();
  });
  Client stalled(s.port());
  Req r;
  r.body = kInit;
  stalled.write(r.text());
  // The other connection starts once the first request stalls in the engine.
  bool stalled_in_engine = false;
  {
    std::unique_lock lock(m);
    // The condition is checked before waiting, so a notification sent before this thread got here
    // is not missed.
    stalled_in_engine = cv.wait_for(lock, std::chrono::seconds(30), [&] { return calls >= 1; });
  }
  EXPECT_TRUE(stalled_in_engine) << "the first request never reached the engine";
  // Had the first request not reached the reader, this second one would be the call that stalls,
  // and the exchange would wait for a release that comes further down.
  if (stalled_in_engine) {
    Client other(s.port());
    EXPECT_EQ(exchange(other, r).status, 200u);
  }
  {
    std::lock_guard lock(m);
    // Done whether or not the checks above succeeded, since the held request must end before the
    // server can stop.
    release = true;
  }
  cv.notify_all();
  EXPECT_EQ(stalled.read().status, 200u);
}

TEST(Wire, ANewClientGetsInPastConnectionsThatNeverSendAWholeHead) {
  Server s;  // 64 connections, a head within 5 s
  // 264 connections press on 64 places, so closed ones are replaced throughout the test. Declared
  // after the server, the crowd ends before it does.
  Crowd crowd(s.port(), 64, 200);
  // Wait until the crowd has filled every place: the server closes its connections.
  const auto filled = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (crowd.closed() < 200 && std::chrono::steady_clock::now() < filled)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(crowd.closed(), 200) << "the crowd never filled the server";

  constexpr auto kAnswered = std::chrono::seconds(1);
  Client kept(s.port());
  Req init;
  init.body = kInit;
  // Written and read separately, because exchange has no limit and a starved client would hang
  // instead of failing.
  kept.write(init.text());
  const auto opened = kept.read_within(kAnswered);
  ASSERT_TRUE(opened) << "initialize on a new connection";
  ASSERT_EQ(opened->status, 200u);
  Req ping;
  ping.session = opened->headers.at("Mcp-Session-Id");
  ping.body = kPing;
  // Each round uses the old connection and a new one, so both keeping a place and getting one are
  // tested under pressure.
  for (int i = 0; i < 20; ++i) {
    kept.write(ping.text());
    const auto on_kept = kept.read_within(kAnswered);
    ASSERT_TRUE(on_kept) << "ping " << i << " on the kept-alive connection";
    EXPECT_EQ(on_kept->status, 200u);
    Client fresh(s.port());
    fresh.write(ping.text());
    const auto on_fresh = fresh.read_within(kAnswered);
    ASSERT_TRUE(on_fresh) << "ping " << i << " on a new connection";
    EXPECT_EQ(on_fresh->status, 200u);
  }
}

TEST(Wire, AtTheCapANewConnectionTakesThePlaceOfOneWaitingForARequest) {
  ServerLimits limits;
  limits.max_connections = 3;
  limits.head_timeout = std::chrono::minutes(10);  // here only a newcomer ends a silent connection
  Server s(limits);
  constexpr auto kOuterLimit = std::chrono::seconds(30);
  // This client and the two silent ones below take up all three places.
  Client a(s.port());
  const std::string id = open_session(a);
  Req ping;
  ping.session = id;
  ping.body = kPing;
  Client silent_older(s.port());
  Client silent_newer(s.port());

  Client d(s.port());
  EXPECT_EQ(exchange(d, ping).status, 200u);
  EXPECT_TRUE(silent_older.closed_within(kOuterLimit)) << "the oldest that never sent a head";
  Client e(s.port());
  EXPECT_EQ(exchange(e, ping).status, 200u);
  EXPECT_TRUE(silent_newer.closed_within(kOuterLimit)) << "the next oldest that never sent a head";
  // This request also renews the wait of a. The last requests now came in the order d, e, a, which
  // makes d the one to go when f arrives.
  EXPECT_EQ(exchange(a, ping).status, 200u) << "kept-alive connections go last";

  // Every place is held by a kept-alive connection: the one waiting longest goes.
  Client f(s.port());
  EXPECT_EQ(exchange(f, ping).status, 200u);
  EXPECT_TRUE(d.closed_within(kOuterLimit));
  EXPECT_EQ(exchange(e, ping).status, 200u);
  EXPECT_EQ(exchange(a, ping).status, 200u);
}

TEST(Wire, ANewConnectionIsClosedWhenEveryPlaceCarriesAStream) {
  ServerLimits limits;
  limits.max_connections = 1;
  Server s(limits);
  Client first(s.port());
  const std::string id = open_session(first);
  // The stream runs on the connection that opened the session, so the only place is carrying an
  // answer and is not waiting for a request.
  first.write(stream_request(id).text());
  ASSERT_EQ(first.read_stream_header(), 200u);
  Client second(s.port());
  EXPECT_TRUE(second.closed_within(std::chrono::seconds(30)));
}

TEST(Wire, AFullSessionTableEndsTheLeastRecentlyUsedSessionWithoutAStream) {
  Server s;  // 64 sessions
  Client c(s.port());
  const std::string streamed = open_session(c);
  Client stream(s.port());
  stream.write(stream_request(streamed).text());
  ASSERT_EQ(stream.read_stream_header(), 200u);

  // Clients that initialise and never end their sessions; the first one keeps using its own.
  std::vector<std::string> left;
  for (int i = 0; i < 70; ++i) {
    left.push_back(open_session(c));
    // Without this ping the first session would be the oldest one without a stream and the first
    // to go.
    ASSERT_EQ(ping(s.port(), left.front()), 200u) << i;
  }
  Client newcomer(s.port());
  const std::string id = open_session(newcomer);
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(ping(s.port(), id), 200u) << "a new client always gets a session";

  // 72 sessions were opened for 64 places: the 8 used least recently ended.
  EXPECT_EQ(ping(s.port(), streamed), 200u) << "a session with an open event stream stays";
  EXPECT_EQ(ping(s.port(), left.front()), 200u) << "a session in use stays";
  // The streamed session and left[0] to left[62] fill the 64 places. left[63] to left[69] then
  // push out left[1] to left[7], and the newcomer pushes out left[8], so left[9] is the oldest
  // unused one that remains.
  EXPECT_EQ(ping(s.port(), left[1]), 404u);
  EXPECT_EQ(ping(s.port(), left[8]), 404u);
  EXPECT_EQ(ping(s.port(), left[9]), 200u);
  EXPECT_EQ(ping(s.port(), left.back()), 200u);
}

TEST(Wire, ATableFullOfSessionsWithStreamsRefusesANewOne) {
  ServerLimits limits;
  limits.max_sessions = 1;
  Server s(limits);
  Client c(s.port());
  const std::string id = open_session(c);
  Client stream(s.port());
  stream.write(stream_request(id).text());
  ASSERT_EQ(stream.read_stream_header(), 200u);
  Req r;
  r.body = kInit;
  Client d(s.port());
  // The one place belongs to a session with an open stream, which may not be ended for a newcomer.
  // The refusal is plain text, and the ping below shows that the existing session is unharmed.
  const Answer a = exchange(d, r);
  EXPECT_EQ(a.status, 503u);
  EXPECT_EQ(a.body, "Service Unavailable: too many sessions");
  EXPECT_EQ(ping(s.port(), id), 200u);
}

TEST(Wire, IdleSessionsExpire) {
  ServerLimits limits;
  limits.session_idle = std::chrono::milliseconds(0);
  Server s(limits);
  Client c(s.port());
  const std::string id = open_session(c);
  // With an idle limit of zero a few milliseconds are enough for the session to be past it, even
  // though its connection stays open.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Req ping;
  ping.session = id;
  ping.body = kPing;
  EXPECT_EQ(exchange(c, ping).status, 404u);
}

TEST(Wire, ConnectionsThatDoNotSendAWholeHeadInTimeAreClosed) {
  struct Case {
    const char* why;
    std::chrono::milliseconds head_timeout;
    std::chrono::milliseconds idle_timeout;
    bool kept_alive;  // a session is opened on the connection first
    std::string sent;
  };
  using std::chrono::milliseconds;
  const std::string part = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  // Where one limit is ten minutes, it exceeds the 30 s wait below, so the close has to come from
  // the other. The last case shows that the head limit also holds on a kept-alive connection once
  // a new head has begun. The kept-alive cases leave at least a second for the head of the
  // initialize request.
  const std::vector<Case> cases = {
      {"a new connection that sends nothing", milliseconds(100), std::chrono::minutes(10), false, ""},
      {"a new connection that sends part of a head", milliseconds(100), std::chrono::minutes(10), false, part},
      {"a kept-alive connection waiting for its next request", std::chrono::seconds(5), milliseconds(100), true, ""},
      {"a kept-alive connection that begins a head and stops", std::chrono::seconds(1), std::chrono::minutes(10), true,
       part},
  };
  for (const Case& k : cases) {
    ServerLimits limits;
    limits.head_timeout = k.head_timeout;
    limits.idle_timeout = k.idle_timeout;
    Server s(limits);
    Client c(s.port());
    if (k.kept_alive) open_session(c);
    if (!k.sent.empty()) c.write(k.sent);
    EXPECT_TRUE(c.closed_within(std::chrono::seconds(30))) << k.why;
  }
}

TEST(Wire, ThePortInUseIsABindError) {
  Server s;
  // The port of the running server is asked for again. The failure comes back as a value from bind
  // rather than as an exception, with the usual POSIX text for EADDRINUSE.
  auto second = HttpServer::bind(s.port(), ServerSetup{s.settings.reader(), std::nullopt, "1", {}});
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "Address already in use");
}

}  // namespace
}  // namespace tessmar::infra::mcp
