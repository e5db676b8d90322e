/*
 * Tests feedback in two layers. The first group calls the reading, checking, decoding and form
 * helpers directly, largely with tables of input and expected result. The second runs the
 * submit_feedback command through a real client against an HTTP server on the loopback interface,
 * then looks at the request the server received or at the error text that came back. Its fixture
 * supplies a client with fixed system properties and a complete set of arguments, which single
 * tests alter to provoke one failure at a time.
 */
#include "kitemetrics/feedback.hpp"

#include <gtest/gtest.h>

#include "kitemetrics/client.hpp"
#include "kitemetrics/commands.hpp"
#include "support/loopback_http_server.hpp"

#include <sodium.h>

namespace tessmar::kitemetrics::feedback {
namespace {

using testing::CannedReply;
using testing::LoopbackHttpServer;
using testing::ReceivedRequest;

// The length is given because the bytes contain zeros; without it the string would end after the
// first 8 bytes.
const std::string kPng("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
const std::string kPngBase64 = "iVBORw0KGgoAAAANSUhEUg==";
const std::string kJpegBase64 = "/9j/4AAQ";  // FF D8 FF E0 00 10

// For sequences of several bytes, which the fill constructor of std::string cannot repeat.
std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// The smallest payload that passes: the optional members stay absent, so a case below fails
// through its own change alone.
FeedbackPayload payload() { return {.type = "bug", .content = "It flickers"}; }

TEST(KitemetricsFeedback, ValidationInItsOrder) {
  struct Case {
    // `change` alters a fresh valid payload; `error` is the full text expected from
    // validate_payload.
    std::string what;
    std::function<void(FeedbackPayload&)> change;
    std::string error;  // "" passes
  };
  const FeedbackImage png{.name = "a.png", .content_type = "image/png", .data = kPngBase64};
  const FeedbackImage bmp{.name = "b.bmp", .content_type = "image/bmp", .data = kPngBase64};
  // Lengths count characters, not bytes: 5000 Chinese characters are 15000 bytes and still pass.
  // The cases with two faults fix the order of the checks: six images with a bad type report the
  // number, and a bad type with empty content reports the type.
  const std::vector<Case> cases = {
      {"as it is", [](auto&) {}, ""},
      {"each type", [](auto& p) { p.type = "other"; }, ""},
      {"capital type", [](auto& p) { p.type = "Bug"; },
       "Invalid feedback type 'Bug'. Allowed values: bug, suggestion, complaint, other"},
      {"empty content", [](auto& p) { p.content = ""; }, "Content must be between 1 and 5000 characters"},
      {"spaces only", [](auto& p) { p.content = "   "; }, ""},
      {"5000 Chinese characters", [](auto& p) { p.content = repeat("\xe5\xad\x97", 5000); }, ""},
      {"5001 Chinese characters", [](auto& p) { p.content = repeat("\xe5\xad\x97", 5001); },
       "Content must be between 1 and 5000 characters"},
      {"rating 0", [](auto& p) { p.rating = 0; }, "Rating must be between 1 and 5"},
      {"rating 6", [](auto& p) { p.rating = 6; }, "Rating must be between 1 and 5"},
      {"rating 5", [](auto& p) { p.rating = 5; }, ""},
      {"six images, one unsupported", [&](auto& p) { p.images = {png, png, png, png, png, bmp}; },
       "Maximum 5 images allowed"},
      {"unsupported type",
       [&](auto& p) {
         p.images = {png, bmp};
       },
       "Image 'b.bmp' has unsupported type 'image/bmp'. Allowed: image/jpeg, image/png, image/webp, image/gif"},
      {"type before content", [](auto& p) { p.type = "x", p.content = ""; },
       "Invalid feedback type 'x'. Allowed values: bug, suggestion, complaint, other"},
  };
  for (const auto& c : cases) {
    FeedbackPayload p = payload();
    c.change(p);
    auto valid = validate_payload(p);
    EXPECT_EQ(valid ? std::string() : valid.error(), c.error) << c.what;
  }
}

TEST(KitemetricsFeedback, ReadingThePayload) {
  struct Case {
    std::string json;
    bool readable;
  };
  // Reading checks shapes, not values, so a rating of 255 is readable although validation would
  // refuse it; 300, -1 and 2.5 do not fit the eight-bit field. Null optional members count as
  // absent and an unknown key is ignored, but an image without its data fails the whole payload.
  const std::vector<Case> cases = {
      {R"({"type":"bug","content":"x"})", true},
      {R"({"type":"bug","content":"x","contact":null,"rating":null,"context":null,"images":null,"extra":1})", true},
      {R"({"type":"bug","content":"x","rating":255})", true},
      {R"({"type":"bug","content":"x","rating":300})", false},
      {R"({"type":"bug","content":"x","rating":-1})", false},
      {R"({"type":"bug","content":"x","rating":2.5})", false},
      {R"({"type":"bug"})", false},
      {R"({"type":1,"content":"x"})", false},
      {R"({"type":"bug","content":"x","images":[{"name":"a","contentType":"image/png"}]})", false},
      {R"({"type":"bug","content":"x","images":{}})", false},
      {R"([])", false},
  };
  for (const auto& c : cases) EXPECT_EQ(read_payload(nlohmann::json::parse(c.json)).has_value(), c.readable) << c.json;
}

TEST(KitemetricsFeedback, StrictBase64) {
  // nullopt means refused, while "" is a successful empty result. Texts such as "Zg" and "Zm9v\n"
  // fail on their length. Others have a length divisible by four and fail in the decoder: "-_-_"
  // uses the URL alphabet, "Zg==Zg==" goes on after its padding, and "Zh==" has leftover bits that
  // are not zero.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYmFy", "foobar"},
      {"+/+/", std::string("\xfb\xff\xbf", 3)},
      {"Zg", std::nullopt},
      {"Zm8", std::nullopt},
      {"Zg=", std::nullopt},
      {"Zm9v\n", std::nullopt},
      {"Zm 9v", std::nullopt},
      {"Zm9v ", std::nullopt},
      {"-_-_", std::nullopt},
      {"Zg==Zg==", std::nullopt},
      {"Zh==", std::nullopt},
      {"====", std::nullopt},
  };
  for (const auto& [text, bytes] : cases) {
    auto decoded = decode_base64(text);
    // Must be an ASSERT: the loop dereferences `decoded` next, which needs a value.
    ASSERT_EQ(decoded.has_value(), bytes.has_value()) << text;
    if (bytes) {
      EXPECT_EQ(*decoded, *bytes) << text;
    }
  }
}

TEST(KitemetricsFeedback, ImageTypesFromTheirBytes) {
  // Bytes, declared type, expected type. The declared type differs from the real one where a
  // signature matches, which shows that the bytes win. The WEBP text cut to 11 bytes and the near
  // miss "GIF88a" match nothing and fall back to the declared type.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"\xFF\xD8", "image/png", "image/jpeg"},
      {kPng, "image/gif", "image/png"},
      {"GIF87a", "image/png", "image/gif"},
      {"GIF89a..", "image/png", "image/gif"},
      {std::string("RIFF\0\0\0\0WEBP", 12), "image/png", "image/webp"},
      {std::string("RIFF\0\0\0\0WEB", 11), "image/gif", "image/gif"},
      {"\xFF", "image/gif", "image/gif"},
      {"GIF88a", "image/webp", "image/webp"},
      {"", "image/gif", "image/gif"},
  };
  for (const auto& [bytes, declared, type] : cases) EXPECT_EQ(sniff_image_type(bytes, declared), type) << bytes;
}

TEST(KitemetricsFeedback, FileNames) {
  // Empty and "." components are passed over, so "a/./" gives "a", but a final ".." gives "image"
  // instead of falling back to the component before it. Markup characters stay, since control
  // characters are the ones removed.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"shots/one.png", "one.png"},
      {"one.png", "one.png"},
      {"", "image"},
      {"/", "image"},
      {"a/..", "image"},
      {"..", "image"},
      {"a/./", "a"},
      {"a/b/.", "b"},
      {"../../etc/passwd", "passwd"},
      {"x\r\ny.png", "xy.png"},
      {"\x01\x02", "image"},
      {"<img src=x>.png", "<img src=x>.png"},
  };
  for (const auto& [name, file] : cases) EXPECT_EQ(file_name_of(name), file) << name;
}

TEST(KitemetricsFeedback, ImageSizeBound) {
  const std::string exact(kMaxImageBytes, 'a');
  // 5,242,880 and 5,242,881 bytes both encode to 6,990,508 characters, so the length of the text
  // cannot tell them apart; the check has to use the decoded size.
  const std::string over(kMaxImageBytes + 1, 'a');
  auto encode = [](const std::string& bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // sodium_base64_ENCODED_LEN includes the terminating zero. Left in, it would make the length
    // no multiple of four and the decoder would refuse the text.
    out.pop_back();
    return out;
  };
  auto ok = decode_feedback_image({.name = "big.gif", .content_type = "image/gif", .data = encode(exact)});
  ASSERT_TRUE(ok) << ok.error();
  // A run of "a" matches no signature, so the declared type is kept.
  EXPECT_EQ(ok->mime, "image/gif");
  auto too_big = decode_feedback_image({.name = "big.gif", .content_type = "image/gif", .data = encode(over)});
  ASSERT_FALSE(too_big);
  EXPECT_EQ(too_big.error(), "Image 'big.gif' exceeds the maximum size of 5 MB");
  auto unpadded = decode_feedback_image({.name = "p.png", .content_type = "image/png", .data = "Zg"});
  ASSERT_FALSE(unpadded);
  EXPECT_TRUE(unpadded.error().starts_with("Failed to decode image 'p.png': ")) << unpadded.error();
}

TEST(KitemetricsFeedback, ContextKeepsTheSystemValues) {
  const SystemProperties props{.os_name = "Debian GNU/Linux", .os_version = "12"};
  const auto context = build_feedback_context(nlohmann::json{{"osName", "Evil"}, {"build", 7}}, props, "0.1.0");
  EXPECT_EQ(context.at("osName"), "Debian GNU/Linux");
  EXPECT_EQ(context.at("build"), 7);
  // Eight system properties plus build; the osName from the context adds no ninth system key.
  EXPECT_EQ(context.size(), 9u);
  // A context that is not an object contributes nothing.
  EXPECT_EQ(build_feedback_context(nlohmann::json::array({1}), props, "0.1.0"), system_props_json(props, "0.1.0"));
}

// The submission end to end against a fake service.
class KitemetricsFeedbackService : public ::testing::Test {
 protected:
  std::shared_ptr<KitemetricsClient> client(const std::string& host) {
    auto config = Config::create("A-QZ-5163072941", {.host = host});
    // Fixed system properties keep the expected context independent of the machine that runs the
    // test.
    return *KitemetricsClient::create(*config, "0.1.0",
                                      {.system_properties =
                                           SystemProperties{.os_name = "Debian GNU/Linux", .os_version = "12"}});
  }
  nlohmann::json args() {
    // Each part covers a rule: the empty contact must still be sent, the first image is declared
    // PNG but holds JPEG bytes and has a directory in its name, and "AAAA" decodes to three zero
    // bytes, which match no signature and so stay image/gif.
    return {{"payload",
             {{"type", "suggestion"},
              {"content", "More presets"},
              {"contact", ""},
              {"rating", 4},
              {"context", {{"page", "about"}}},
              {"images",
               {{{"name", "shots/one.png"}, {"contentType", "image/png"}, {"data", kJpegBase64}},
                {{"name", "<b>.gif"}, {"contentType", "image/gif"}, {"data", "AAAA"}}}}}}};
  }
};

TEST_F(KitemetricsFeedbackService, SendsThePartsInOrder) {
  LoopbackHttpServer server([](const ReceivedRequest&) {
    // A 201 must count as success, and the extra member must not reach the answer.
    return CannedReply{.status = 201, .body = R"({"status":"received","id":"f-1","extra":true})"};
  });
  auto answer = commands::submit_feedback(*client(server.base_url()), args());
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->dump(), R"({"id":"f-1","status":"received"})");
  const auto request = server.requests().at(0);
  EXPECT_EQ(request.target, "/api/v0/feedback");
  EXPECT_EQ(request.header("App-Key"), "A-QZ-5163072941");
  EXPECT_TRUE(request.header("Content-Type").starts_with("multipart/form-data; boundary="));
  // Holds the offset of each expected part in the body; ascending offsets prove the order of the
  // parts.
  std::vector<std::size_t> at;
  for (const std::string part :
       {"name=\"type\"\r\n\r\nsuggestion\r\n", "name=\"content\"\r\n\r\nMore presets\r\n",
        "name=\"contact\"\r\n\r\n\r\n", "name=\"rating\"\r\n\r\n4\r\n", "name=\"context\"\r\n\r\n{",
        "name=\"images\"; filename=\"one.png\"\r\nContent-Type: image/jpeg\r\n\r\n\xFF\xD8",
        "name=\"images\"; filename=\"<b>.gif\"\r\nContent-Type: image/gif\r\n\r\n"}) {
    at.push_back(request.body.find(part));
    EXPECT_NE(at.back(), std::string::npos) << part;
  }
  EXPECT_TRUE(std::ranges::is_sorted(at));
  // Keys are dumped in ascending order, so page from the payload's context lands directly after
  // osVersion, in the same object as the system properties.
  EXPECT_NE(request.body.find(R"("osName":"Debian GNU/Linux","osVersion":"12","page":"about")"), std::string::npos);
}

TEST_F(KitemetricsFeedbackService, ErrorTexts) {
  struct Case {
    CannedReply reply;
    std::string error;
  };
  // The status is judged before the body, so a 500 or 502 reports its body as plain text and just
  // the 200 replies reach the JSON parser. Each of the two invalid bytes in the 413 body turns
  // into one U+FFFD (EF BF BD).
  const std::vector<Case> cases = {
      {{.status = 500, .body = "oops"}, "Feedback submission failed (500 Internal Server Error): oops"},
      {{.status = 400}, "Feedback submission failed (400 Bad Request): "},
      {{.status = 413, .body = "\xff\xfe"},
       "Feedback submission failed (413 Payload Too Large): \xef\xbf\xbd\xef\xbf\xbd"},
      {{.status = 200, .body = "not json"}, "Failed to parse feedback response: the reply is not JSON"},
      {{.status = 200, .body = R"({"id":"1"})"}, "Failed to parse feedback response: missing field `status`"},
      // Only the first 64 KiB of a reply are read.
      {{.status = 502, .body = std::string(200 * 1024, 'x')},
       "Feedback submission failed (502 Bad Gateway): " + std::string(feedback::kMaxReplyBytes, 'x')},
  };
  for (const auto& c : cases) {
    LoopbackHttpServer server([&](const ReceivedRequest&) { return c.reply; });
    auto answer = commands::submit_feedback(*client(server.base_url()), args());
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), c.error);
  }
  std::string gone;
  {
    // The server ends with this block, so its address no longer answers and the request itself
    // fails, without any HTTP status to report.
    LoopbackHttpServer server;
    gone = server.base_url();
  }
  auto answer = commands::submit_feedback(*client(gone), args());
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().starts_with("Failed to submit feedback: ")) << answer.error();
}

TEST_F(KitemetricsFeedbackService, RefusedBeforeAnythingIsSent) {
  LoopbackHttpServer server;
  auto disabled = *KitemetricsClient::create(Config::disabled(), "0.1.0", {});
  // Both members are bad. The disabled client must still report that it is disabled, which shows
  // that this test comes before validation; the enabled one reports the type, the first check in
  // order.
  auto bad = nlohmann::json{{"payload", {{"type", "Bug"}, {"content", ""}}}};
  EXPECT_EQ(commands::submit_feedback(*disabled, bad).error(), "Kitemetrics client is disabled");
  auto c = client(server.base_url());
  EXPECT_TRUE(commands::submit_feedback(*c, bad).error().starts_with("Invalid feedback type 'Bug'"));
  auto bad_image = args();
  // Three characters are no full Base64 group. The first image is still good, so this shows that a
  // failure in a later image also stops the request.
  bad_image["payload"]["images"][1]["data"] = "AAA";
  EXPECT_TRUE(commands::submit_feedback(*c, bad_image).error().starts_with("Failed to decode image '<b>.gif': "));
  auto unreadable = args();
  // 300 fails while the payload is being read, so the error carries the argument prefix, unlike
  // the validation and decoding errors above.
  unreadable["payload"]["rating"] = 300;
  EXPECT_TRUE(commands::submit_feedback(*c, unreadable)
                  .error()
                  .starts_with("invalid args `payload` for command `submit_feedback`: "));
  EXPECT_EQ(
      commands::submit_feedback(*c, nlohmann::json::object()).error(),
      "invalid args `payload` for command `submit_feedback`: command submit_feedback missing required key payload");
  // Holds for all the refusals above: the enabled client points at this server, and none of its
  // calls got as far as a request.
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace tessmar::kitemetrics::feedback
