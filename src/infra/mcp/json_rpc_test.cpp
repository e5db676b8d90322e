/*
 * Calls handle_message directly, with no HTTP server around it, and judges it by status, id and
 * error code. A table of single messages pins down which check answers which mistake, a separate
 * test looks at what initialize hands back to its caller, and a random run looks for input that
 * makes the handler throw or answer badly. The tests share one McpServer as their session; a null
 * pointer in the context plays the request without one.
 */
#include "infra/mcp/json_rpc.hpp"

#include <gtest/gtest.h>

#include <random>

#include "support/case_names.hpp"

namespace tessmar::infra::mcp {
namespace {

using nlohmann::json;

// Built on the first call and kept for the whole run, so the pointer put into each context stays
// valid. Its settings reader succeeds with the defaults, so no engine is needed.
const McpServer& server() {
  static const McpServer s([] { return Result<core::config::AppConfig>(core::config::AppConfig::defaults()); },
                           std::nullopt);
  return s;
}

struct MessageCase {
  const char* why;
  std::string body;
  bool with_session;
  int status;
  json id;        // the id of the answer (ignored for 202)
  int code;       // the error code; 0: a result
};

class Messages : public ::testing::TestWithParam<MessageCase> {};

// The handler sees only the body and the context, so each row stands alone and the order of the
// rows does not matter.
TEST_P(Messages, GetTheirAnswer) {
  const auto& c = GetParam();
  auto reply = handle_message(c.body, RpcContext{c.with_session ? &server() : nullptr, "1.0"});
  EXPECT_EQ(reply.status, c.status) << c.why << ": " << reply.body;
  // An accepted message has no answer to parse, so the id and code of such a row are never
  // compared.
  if (c.status == 202) {
    EXPECT_TRUE(reply.body.empty());
    return;
  }
  const json answer = json::parse(reply.body);
  EXPECT_EQ(answer["jsonrpc"], "2.0");
  // Compares JSON values, so the type counts as well: the text "abc" must come back as a text and
  // -9 as a number.
  EXPECT_EQ(answer["id"], c.id) << c.why;
  if (c.code == 0) {
    EXPECT_TRUE(answer.contains("result")) << c.why << ": " << reply.body;
  } else {
    EXPECT_EQ(answer["error"]["code"], c.code) << c.why << ": " << reply.body;
    // An error is built from a code and a message alone; this keeps other members from slipping in
    // under data.
    EXPECT_FALSE(answer["error"].contains("data"));
  }
}

// The id column shows how far the handler got. A message without a version still gets its id 1
// back, while the fractional id 1.5 comes back as null. The status column separates the two kinds
// of refusal: an unknown method is 200 with -32601, but a ping without a session is 400 with
// -32600. The why text also goes into the test's name, and GoogleTest wants those names distinct
// within a suite.
INSTANTIATE_TEST_SUITE_P(
    Cases, Messages,
    ::testing::Values(
        MessageCase{"not JSON", "{", true, 400, nullptr, -32700},
        MessageCase{"trailing garbage", R"({"jsonrpc":"2.0","id":1,"method":"ping"} x)", true, 400, nullptr, -32700},
        MessageCase{"batch", R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", true, 400, nullptr, -32600},
        MessageCase{"not an object", "42", true, 400, nullptr, -32600},
        MessageCase{"no version", R"({"id":1,"method":"ping"})", true, 400, 1, -32600},
        MessageCase{"wrong version", R"({"jsonrpc":"1.0","id":"a","method":"ping"})", true, 400, "a", -32600},
        MessageCase{"null id", R"({"jsonrpc":"2.0","id":null,"method":"ping"})", true, 400, nullptr, -32600},
        MessageCase{"fractional id", R"({"jsonrpc":"2.0","id":1.5,"method":"ping"})", true, 400, nullptr, -32600},
        MessageCase{"method not a text", R"({"jsonrpc":"2.0","id":3,"method":7})", true, 400, 3, -32600},
        MessageCase{"no method", R"({"jsonrpc":"2.0","id":3})", true, 400, 3, -32600},
        MessageCase{"ping", R"({"jsonrpc":"2.0","id":1,"method":"ping"})", true, 200, 1, 0},
        MessageCase{"text id echoed", R"({"jsonrpc":"2.0","id":"abc","method":"ping"})", true, 200, "abc", 0},
        MessageCase{"negative id echoed", R"({"jsonrpc":"2.0","id":-9,"method":"ping"})", true, 200, -9, 0},
        MessageCase{"unknown method", R"({"jsonrpc":"2.0","id":2,"method":"resources/list"})", true, 200, 2, -32601},
        MessageCase{"params not an object", R"({"jsonrpc":"2.0","id":2,"method":"tools/list","params":[1]})", true, 200,
                    2, -32602},
        MessageCase{"call without a name", R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{}})", true, 200,
                    4, -32602},
        MessageCase{"call with arguments not an object",
                    R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"ping","arguments":[]}})", true,
                    200, 4, -32602},
        MessageCase{"tools/list", R"({"jsonrpc":"2.0","id":5,"method":"tools/list"})", true, 200, 5, 0},
        MessageCase{"notification", R"({"jsonrpc":"2.0","method":"notifications/initialized"})", true, 202, nullptr, 0},
        MessageCase{"client answer", R"({"jsonrpc":"2.0","id":9,"result":{}})", true, 202, nullptr, 0},
        MessageCase{"initialize in a session", R"({"jsonrpc":"2.0","id":1,"method":"initialize",
             "params":{"protocolVersion":"2025-11-25"}})",
                    true, 200, 1, -32600},
        MessageCase{"initialize", R"({"jsonrpc":"2.0","id":1,"method":"initialize",
             "params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})",
                    false, 200, 1, 0},
        MessageCase{"initialize without a version", R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})",
                    false, 200, 1, -32602},
        MessageCase{"request without a session", R"({"jsonrpc":"2.0","id":1,"method":"ping"})", false, 400, 1, -32600},
        MessageCase{"notification without a session", R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
                    false, 400, nullptr, -32600}),
    testing::named_by([](const MessageCase& c) { return c.why; }));

// The version asked for comes back unchanged in both places: in the reply's field, for the caller
// that opens the session, and in the body, for the client. The made-up 9.9.9 proves that the
// server information takes its version from the context.
TEST(Initialize, OpensASessionWithTheNegotiatedVersion) {
  auto reply =
      handle_message(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})",
                     RpcContext{nullptr, "9.9.9"});
  EXPECT_TRUE(reply.opens_session);
  EXPECT_EQ(reply.protocol_version, "2024-11-05");
  const json result = json::parse(reply.body)["result"];
  EXPECT_EQ(result["protocolVersion"], "2024-11-05");
  EXPECT_EQ(result["serverInfo"]["version"], "9.9.9");
}

// Random input, bounded in count: every message gets an answer of a known
// status whose body (when there is one) is a JSON-RPC message.
TEST(MessagesAtRandom, AlwaysGetAWellFormedAnswer) {
  const std::vector<std::string> pieces = {"{",
                                           "}",
                                           "[",
                                           "]",
                                           ",",
                                           ":",
                                           "\"jsonrpc\"",
                                           "\"2.0\"",
                                           "\"id\"",
                                           "1",
                                           "-1",
                                           "1e999",
                                           "\"method\"",
                                           "\"ping\"",
                                           "\"tools/call\"",
                                           "\"tools/list\"",
                                           "\"initialize\"",
                                           "\"params\"",
                                           "\"arguments\"",
                                           "\"text\"",
                                           "\"name\"",
                                           "null",
                                           "true",
                                           "\"\\u0000\"",
                                           "\"\\ud800\"",
                                           "\xff",
                                           "\"\xc3\xa9\"",
                                           " ",
                                           "\"protocolVersion\"",
                                           "\"2025-11-25\"",
                                           "0.5",
                                           "\"get_settings\"",
                                           "\"result\"",
                                           "\"error\""};
  // The fixed seed gives the same messages on every run, so a failure can be repeated. Adding or
  // removing a draw anywhere in the loop changes all the messages after it.
  std::mt19937 rng(12345);
  auto message = [&] {
    // Half of the inputs start from a valid request and are cut or spliced.
    std::string s;
    if (rng() % 2)
      s = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"ping","arguments":{"text":"x"}}})";
    // Gives 0 to 23 edits. With none, the body is either the valid request untouched or empty.
    const int n = static_cast<int>(rng() % 24);
    for (int i = 0; i < n; ++i) {
      const auto& p = pieces[rng() % pieces.size()];
      // The position may equal the size: an insert there appends, and an erase there removes
      // nothing. One more would make both throw.
      const std::size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
      // About one edit in four cuts up to four bytes, which may split a token or a two-byte
      // character. An empty text can only grow.
      if (rng() % 4 == 0 && !s.empty())
        s.erase(at, 1 + rng() % 4);
      else
        s.insert(at, p);
    }
    return s;
  };
  for (int i = 0; i < 20000; ++i) {
    const std::string body = message();
    const bool with_session = rng() % 2;
    RpcReply reply;
    // The assignment sits inside the macro so that a throw fails the test with the body printed,
    // instead of ending it without the input that caused it.
    ASSERT_NO_THROW(reply = handle_message(body, RpcContext{with_session ? &server() : nullptr, "1.0"})) << body;
    ASSERT_TRUE(reply.status == 200 || reply.status == 202 || reply.status == 400) << body;
    if (reply.status == 202) continue;
    ASSERT_TRUE(json::accept(reply.body)) << body;
    const json answer = json::parse(reply.body);
    ASSERT_EQ(answer["jsonrpc"], "2.0");
    // Used on two bools, != means exactly one: an answer with both members fails, and so does one
    // with neither.
    ASSERT_TRUE(answer.contains("result") != answer.contains("error")) << reply.body;
  }
}

}  // namespace
}  // namespace tessmar::infra::mcp
