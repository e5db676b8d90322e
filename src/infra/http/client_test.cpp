/*
 * Runs `Client` against `LoopbackHttpServer` and checks both sides of the exchange: the handler
 * turns each `ReceivedRequest` into a `CannedReply`, and `requests()` tells afterwards what
 * arrived. The typical test builds its client with `make_client`, sends one request and asserts
 * that the reply holds a value before reading its fields. Where the handler sets `hold`, the
 * request has to end by a time limit or a stop, not by a reply. A few tests need no server: the
 * unused port, the refused scheme, the header value table and the reason phrases.
 */
#include "infra/http/client.hpp"

#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include "support/loopback_http_server.hpp"

namespace tessmar::infra::http {
namespace {

using testing::CannedReply;
using testing::LoopbackHttpServer;
using testing::ReceivedRequest;
using namespace std::chrono_literals;

// Meant for options that `Client::create` accepts, because the result is moved out right after the
// expectation. Tests of refused options call `Client::create` themselves.
Client make_client(ClientOptions options = {}) {
  auto client = Client::create(std::move(options));
  EXPECT_TRUE(client) << client.error();
  return std::move(*client);
}

// A 503 still lands on the value side of the result, since the error side is kept for transport
// failures. The query has to reach the server as part of the target.
TEST(HttpClient, AnswersStatusReasonAndBody) {
  LoopbackHttpServer server([](const ReceivedRequest&) { return CannedReply{.status = 503, .body = "busy"}; });
  auto reply = make_client().send({.url = server.base_url() + "/x?y=1"});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->status, 503);
  EXPECT_EQ(reply->reason, "Service Unavailable");
  EXPECT_EQ(reply->body, "busy");
  EXPECT_FALSE(reply->truncated);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].method, "GET");
  EXPECT_EQ(server.requests()[0].target, "/x?y=1");
}

TEST(HttpClient, SendsDefaultHeadersUserAgentAndBody) {
  LoopbackHttpServer server;
  Client client = make_client({.user_agent = "linux/12 WebKit/2.50 en_US",
                               .default_headers = {{"App-Key", "A-QZ-1"}, {"Content-Type", "application/json"}}});
  auto reply = client.send({.method = Method::Post,
                            .url = server.base_url() + "/api",
                            .headers = {{"X-Extra", "1"}},
                            .body = std::string(5000, 'b')});
  ASSERT_TRUE(reply) << reply.error();
  const ReceivedRequest got = server.requests().at(0);
  EXPECT_EQ(got.method, "POST");
  EXPECT_EQ(got.header("App-Key"), "A-QZ-1");
  EXPECT_EQ(got.header("content-type"), "application/json");
  EXPECT_EQ(got.header("User-Agent"), "linux/12 WebKit/2.50 en_US");
  EXPECT_EQ(got.header("X-Extra"), "1");
  // libcurl can add `Expect: 100-continue` to a larger POST by itself and then wait for an interim
  // answer before it sends the body. The client must keep that header out.
  EXPECT_EQ(got.header("Expect"), "");
  EXPECT_EQ(got.body, std::string(5000, 'b'));
}

// The two names differ in case on purpose: a merge that compared them exactly would keep both
// Content-Type lines instead of replacing the default.
TEST(HttpClient, RequestHeaderReplacesTheDefaultOfTheSameName) {
  LoopbackHttpServer server;
  Client client = make_client({.default_headers = {{"Content-Type", "application/json"}}});
  ASSERT_TRUE(client.send(
      {.method = Method::Post, .url = server.base_url(), .headers = {{"content-type", "text/plain"}}, .body = "x"}));
  EXPECT_EQ(server.requests().at(0).header("Content-Type"), "text/plain");
}

// The handler answers every request with the same 302, so a client that followed `Location` would
// show up as further entries in `requests()`.
TEST(HttpClient, DoesNotFollowRedirects) {
  LoopbackHttpServer server([](const ReceivedRequest&) {
    return CannedReply{.status = 302, .headers = {{"Location", "/elsewhere"}}};
  });
  auto reply = make_client().send({.url = server.base_url() + "/start"});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->status, 302);
  EXPECT_EQ(reply->reason, "Found");
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HttpClient, AServerThatNeverAnswersFailsAtTheTimeLimit) {
  LoopbackHttpServer server([](const ReceivedRequest&) { return CannedReply{.hold = true}; });
  auto reply = make_client({.timeout = 150ms}).send({.url = server.base_url()});
  ASSERT_FALSE(reply);
  // Only one word of the message is checked, as the text comes from libcurl's own description of
  // the time-out.
  EXPECT_NE(reply.error().find("Timeout"), std::string::npos) << reply.error();
}

TEST(HttpClient, RequestTimeoutOverridesTheClients) {
  LoopbackHttpServer server([](const ReceivedRequest&) { return CannedReply{.hold = true}; });
  auto reply = make_client({.timeout = 60s}).send({.url = server.base_url(), .timeout = 100ms});
  ASSERT_FALSE(reply);
  EXPECT_NE(reply.error().find("Timeout"), std::string::npos) << reply.error();
}

TEST(HttpClient, KeepsTheReplyBodyUpToTheBound) {
  LoopbackHttpServer server(
      [](const ReceivedRequest&) { return CannedReply{.status = 500, .body = std::string(100000, 'z')}; });
  // With a bound of 10 the 100000-byte reply is cut but the send still succeeds, and the status is
  // kept.
  Client client = make_client({.max_body = 10});
  auto small = client.send({.url = server.base_url()});
  ASSERT_TRUE(small) << small.error();
  EXPECT_EQ(small->status, 500);
  EXPECT_EQ(small->body, std::string(10, 'z'));
  EXPECT_TRUE(small->truncated);
  // The override equals the body's length exactly. The bound is inclusive, so all 100000 bytes are
  // kept and `truncated` stays false.
  auto whole = client.send({.url = server.base_url(), .max_body = 100000});
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(whole->body.size(), 100000u);
  EXPECT_FALSE(whole->truncated);
}

TEST(HttpClient, ReportsProgressAndStopsWhenAsked) {
  const std::string payload(300000, 'p');
  LoopbackHttpServer server([&](const ReceivedRequest&) { return CannedReply{.body = payload}; });
  // The default bound of 64 KiB (65536 bytes) is smaller than the 300000-byte payload. Without the
  // larger bound the reply would be cut short and the progress count could not be expected to
  // reach the full length.
  Client client = make_client({.max_body = 1 << 20});
  std::uint64_t last = 0;
  std::optional<std::uint64_t> announced;
  auto reply = client.send(
      {.url = server.base_url(), .on_progress = [&](std::uint64_t received, std::optional<std::uint64_t> total) {
         // Equal counts are allowed because progress may be reported again without new bytes; it
         // just must not go backwards.
         EXPECT_GE(received, last);
         last = received;
         announced = total;
         return true;
       }});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(last, payload.size());
  // An empty optional compares unequal to any number, so this also checks that a total was passed
  // at all.
  EXPECT_EQ(announced, payload.size());

  auto stopped = client.send(
      {.url = server.base_url(), .on_progress = [](std::uint64_t, std::optional<std::uint64_t>) { return false; }});
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), "transfer stopped");
}

// The stop is requested before `send` is called, so the test needs neither a second thread nor a
// delay. The exact error text tells the stop apart from the 60 s time limit.
TEST(HttpClient, AStopRequestEndsAWaitingRequest) {
  LoopbackHttpServer server([](const ReceivedRequest&) { return CannedReply{.hold = true}; });
  std::stop_source stop;
  stop.request_stop();
  auto reply = make_client({.timeout = 60s}).send({.url = server.base_url(), .stop = stop.get_token()});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "transfer stopped");
}

TEST(HttpClient, ANoConnectionIsATransportError) {
  // Binding to port 0 lets the system pick a free port. The inner scope closes the acceptor before
  // the request is sent, so the number is known but nothing listens there and the connection is
  // refused.
  std::uint16_t port = 0;
  {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    port = probe.local_endpoint().port();
  }
  auto reply = make_client().send({.url = "http://127.0.0.1:" + std::to_string(port) + "/"});
  ASSERT_FALSE(reply);
  EXPECT_FALSE(reply.error().empty());
}

// libcurl itself can read `file` URLs, so the client has to restrict the schemes or this would
// return a local file as a reply.
TEST(HttpClient, SpeaksOnlyHttpAndHttps) {
  auto reply = make_client().send({.url = "file:///etc/hostname"});
  ASSERT_FALSE(reply);
}

TEST(HttpClient, SendsFormPartsInOrderWithTheirOwnContentType) {
  LoopbackHttpServer server;
  Client client = make_client({.default_headers = {{"Content-Type", "application/json"}, {"App-Key", "k"}}});
  auto reply = client.send(
      {.method = Method::Post,
       .url = server.base_url() + "/api/v0/feedback",
       .form = {
           {.name = "type", .data = "bug"},
           {.name = "image", .data = std::string("\x89PNG\0\1", 6), .file_name = "a.png", .content_type = "image/png"},
           {.name = "text", .data = "hello"}}});
  ASSERT_TRUE(reply) << reply.error();
  const ReceivedRequest got = server.requests().at(0);
  EXPECT_TRUE(got.header("Content-Type").starts_with("multipart/form-data; boundary=")) << got.header("Content-Type");
  EXPECT_EQ(got.header("App-Key"), "k");
  const auto type = got.body.find("name=\"type\"");
  const auto image = got.body.find("name=\"image\"; filename=\"a.png\"");
  const auto text = got.body.find("name=\"text\"");
  // These must be assertions and come before the order checks: `npos` is the largest `size_t`, so
  // a missing later part would otherwise pass `EXPECT_LT`.
  ASSERT_NE(type, std::string::npos);
  ASSERT_NE(image, std::string::npos);
  ASSERT_NE(text, std::string::npos);
  EXPECT_LT(type, image);
  EXPECT_LT(image, text);
  // The data holds a NUL, hence the explicit length of 6; a plain literal would end after "PNG".
  // The blank line directly after the type also shows that no further part header follows it.
  EXPECT_NE(got.body.find("Content-Type: image/png\r\n\r\n" + std::string("\x89PNG\0\1", 6)), std::string::npos);
}

struct HeaderCase {
  std::string value;
  bool valid;
};

// Each value goes through `valid_header_value` and through `Client::create`, so the two cannot
// drift apart. "a\0b" is built with its length of 3, as it would otherwise shrink to the valid
// "a". Bytes from 0x80 up, as in the UTF-8 case, are accepted.
TEST(HttpClient, HeaderValuesRefuseControlCharactersButTab) {
  const std::vector<HeaderCase> cases = {
      {"A-QZ-5163072941", true}, {"a\tb", true},  {"\xc3\xa9t\xc3\xa9", true},     {"", true},
      {"a\nb", false},           {"a\rb", false}, {std::string("a\0b", 3), false}, {"a\x7f", false},
      {"\x1f", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(valid_header_value(c.value), c.valid) << c.value;
    auto client = Client::create({.default_headers = {{"App-Key", c.value}}});
    EXPECT_EQ(client.has_value(), c.valid) << c.value;
  }
}

TEST(HttpClient, RefusesBadHeaderNamesAndValuesPerRequest) {
  LoopbackHttpServer server;
  Client client = make_client();
  EXPECT_FALSE(client.send({.url = server.base_url(), .headers = {{"Bad Name", "x"}}}));
  // A line break in a value would end the header early and turn the rest into a header of its own.
  EXPECT_FALSE(client.send({.url = server.base_url(), .headers = {{"X", "a\r\nInjected: 1"}}}));
  EXPECT_FALSE(Client::create({.user_agent = "ua\n"}));
  // The refusals must happen before anything is sent, so the server has seen no request.
  EXPECT_TRUE(server.requests().empty());
}

// 299 lies in the success range and still has no phrase: the lookup goes by the exact code, not by
// its class.
TEST(HttpClient, ReasonPhrases) {
  const std::vector<std::pair<int, std::string_view>> cases = {
      {200, "OK"},
      {204, "No Content"},
      {400, "Bad Request"},
      {404, "Not Found"},
      {418, "I'm a teapot"},
      {429, "Too Many Requests"},
      {500, "Internal Server Error"},
      {503, "Service Unavailable"},
      {299, ""},
      {0, ""},
      {600, ""},
  };
  for (const auto& [status, phrase] : cases) EXPECT_EQ(reason_phrase(status), phrase) << status;
}

// The server echoes the target as the body, and each of the 8 x 5 = 40 targets is unique, such as
// "/3/2". A reply delivered to the wrong thread would therefore not be counted.
TEST(HttpClient, ConcurrentSendsEachGetTheirReply) {
  LoopbackHttpServer server([](const ReceivedRequest& r) { return CannedReply{.body = r.target}; });
  const Client client = make_client();
  std::vector<std::thread> threads;
  std::atomic<int> good = 0;
  for (int i = 0; i < 8; ++i) {
    // `i` is captured by value because the loop changes it while the thread runs. The objects
    // captured by reference outlive the threads, which are joined below.
    threads.emplace_back([&, i] {
      for (int j = 0; j < 5; ++j) {
        const std::string target = "/" + std::to_string(i) + "/" + std::to_string(j);
        auto reply = client.send({.url = server.base_url() + target});
        if (reply && reply->body == target) ++good;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(good.load(), 40);
}

}  // namespace
}  // namespace tessmar::infra::http
