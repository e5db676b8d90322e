/*
 * Checks the client and its plug-in from the tracked event to the uploaded body. Tests of records
 * read the dispatcher's queue directly, while tests of flushing count the requests that reach a
 * loopback server. The clock, the random source and the system properties are fixed, so a whole
 * record can be compared as text. Where a server is used it is declared before the client or
 * plug-in, so it is destroyed after them and is still there while their threads are joined.
 */
#include "kitemetrics/client.hpp"

#include <gtest/gtest.h>

#include "kitemetrics/plugin.hpp"
#include "log/targets.hpp"
#include "support/log_capture.hpp"
#include "support/loopback_http_server.hpp"

namespace tessmar::kitemetrics {
namespace {

using testing::CannedReply;
using testing::LoopbackHttpServer;
using testing::ReceivedRequest;
using namespace std::chrono_literals;

// The fixed clock reads 2026-01-05T08:00:00.005Z. With the random value 7 it gives the session id
// 176760000000000007: the ten digits of the seconds, then 00000007.
ClientDeps fixed_deps() {
  return {.system_properties = SystemProperties{.os_name = "Debian GNU/Linux",
                                                .os_version = "12",
                                                .locale = "en-US",
                                                .engine_version = "2.50.6"},
          .clock = [] { return std::chrono::system_clock::time_point(1767600000s + 5ms); },
          .random = [] { return std::uint64_t{7}; }};
}

// Builds an enabled client; a test passes the loopback server's address as the host when it wants
// to see the uploads.
std::shared_ptr<KitemetricsClient> client_for(const std::string& host, ClientDeps deps = fixed_deps()) {
  auto config = Config::create("A-QZ-5163072941", {.host = host});
  auto client = KitemetricsClient::create(*config, "0.1.0", std::move(deps));
  EXPECT_TRUE(client) << client.error();
  return *client;
}

TEST(KitemetricsClient, TracksOneRecordPerEvent) {
  auto client = client_for("https://stats.example");
  ASSERT_TRUE(client->track_event("dim_intensity", nlohmann::json{{"intensity", 180}}));
  ASSERT_TRUE(client->track_event("app_started", std::nullopt));
  auto records = client->dispatcher().dequeue_many(10);
  ASSERT_EQ(records.size(), 2u);
  // The JSON library sorts object keys, so the text is stable and pins the names, the values and
  // the milliseconds of the timestamp together.
  EXPECT_EQ(records[0].dump(),
            R"({"eventName":"dim_intensity","props":{"intensity":180},"sessionId":"176760000000000007",)"
            R"("systemProps":{"appVersion":"0.1.0","engineName":"WebKit","engineVersion":"2.50.6","isDebug":false,)"
            R"("locale":"en-US","osName":"Debian GNU/Linux","osVersion":"12","sdkVersion":"kitemetrics@1.0.0"},)"
            R"("timestamp":"2026-01-05T08:00:00.005Z"})");
  // Absent properties are written as null; `at` would throw if the key were left out.
  EXPECT_TRUE(records[1].at("props").is_null());
}

TEST(KitemetricsClient, PropertiesMustBeAbsentOrAnObject) {
  auto client = client_for("https://stats.example");
  // The last case is a JSON null that was given, which is refused, unlike `std::nullopt`, which
  // means absent.
  for (const auto& bad : {nlohmann::json(5), nlohmann::json("x"), nlohmann::json::array(), nlohmann::json(nullptr)}) {
    auto tracked = client->track_event("e", bad);
    ASSERT_FALSE(tracked) << bad.dump();
    EXPECT_NE(tracked.error().find("must be absent or a JSON object"), std::string::npos);
  }
  EXPECT_TRUE(client->dispatcher().is_empty());
}

TEST(KitemetricsClient, WithTrackingDisabledEveryEventIsAcceptedAndDropped) {
  auto client = *KitemetricsClient::create(Config::disabled(), "0.1.0", fixed_deps());
  EXPECT_FALSE(client->enabled());
  EXPECT_TRUE(client->track_event("e", std::nullopt));
  // The same number fails on an enabled client; here the disabled check answers before the
  // properties are looked at.
  EXPECT_TRUE(client->track_event("e", nlohmann::json(5)));
  EXPECT_TRUE(client->dispatcher().is_empty());
}

TEST(KitemetricsClient, AppKeyHeaderValues) {
  // A tab and bytes above 0x7f are accepted in the header value; a newline, another control
  // character and DEL are not.
  const std::vector<std::pair<std::string, bool>> cases = {{"A-DEV-1\t2", true},
                                                           {"A-DEV-\xc3\xa9", true},
                                                           {"A-DEV-1\n", false},
                                                           {"A-DEV-\x01", false},
                                                           {"A-DEV-\x7f", false}};
  for (const auto& [key, ok] : cases) {
    auto config = Config::create(key, {.host = "https://stats.example"});
    // The configuration accepts each of these keys, so the refusal comes from creating the client.
    ASSERT_TRUE(config);
    auto client = KitemetricsClient::create(*config, "0.1.0", fixed_deps());
    EXPECT_EQ(client.has_value(), ok) << key;
    if (!ok) {
      EXPECT_EQ(client.error(), "failed to define App Key header value");
    }
  }
}

TEST(KitemetricsClient, TheBlockingFlushStopsAtItsBound) {
  testing::LogCapture logs;
  // The held reply keeps the first upload open past the 200 ms limit, which forces the time-out.
  LoopbackHttpServer server([](const ReceivedRequest&) { return CannedReply{.hold = true}; });
  auto client = client_for(server.base_url());
  // Thirty events need two requests, as the next test shows, so a second batch is still unsent
  // when the flush is abandoned.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(client->track_event("e", std::nullopt));
  client->flush_blocking_with_timeout(200ms);
  EXPECT_EQ(logs.count("analytics flush timed out after 200ms"), 1u);
  EXPECT_EQ(logs.messages_of(log::targets::kKitemetricsClient).size(), 1u);
  ASSERT_TRUE(server.wait_for_requests(1));
  // This is the only owner, so the destructor runs here; once it has joined the thread, the
  // request count below is final.
  client.reset();  // joins the abandoned flush
  EXPECT_EQ(server.requests().size(), 1u) << "the abandoned flush sends nothing more";
}

TEST(KitemetricsClient, TheBlockingFlushSendsWhatIsQueued) {
  LoopbackHttpServer server;
  auto client = client_for(server.base_url());
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(client->track_event("e", std::nullopt));
  // The limit is only an upper bound: the call returns as soon as the flush is done.
  client->flush_blocking_with_timeout(30s);
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_TRUE(client->dispatcher().is_empty());
}

TEST(KitemetricsClient, ThePeriodicFlushUploads) {
  LoopbackHttpServer server;
  auto client = client_for(server.base_url());
  // Queued before polling starts, so the event is already there for the first flush, 20 ms later.
  ASSERT_TRUE(client->track_event("e", std::nullopt));
  client->start_polling(20ms);
  ASSERT_TRUE(server.wait_for_requests(1));
  EXPECT_EQ(nlohmann::json::parse(server.requests()[0].body).size(), 1u);
}

// One case for each form: whole seconds, below one second, trailing zeros dropped, and zeros after
// the point kept.
TEST(KitemetricsDurationText, Forms) {
  EXPECT_EQ(duration_text(3s), "3s");
  EXPECT_EQ(duration_text(250ms), "250ms");
  EXPECT_EQ(duration_text(1500ms), "1.5s");
  EXPECT_EQ(duration_text(1005ms), "1.005s");
}

TEST(KitemetricsPlugin, CommandsAndExitFlush) {
  LoopbackHttpServer server;
  // With an interval of one hour the periodic flush does not run during the test, so the upload
  // counted below comes from `on_exit`.
  Plugin plugin = Builder("A-QZ-5163072941").with_options({.host = server.base_url(), .flush_interval = 1h}).build();
  EXPECT_EQ(plugin.name(), "kitemetrics");
  ASSERT_TRUE(plugin.setup("0.1.0", fixed_deps()));
  auto ok = plugin.handle_command("track_event", {{"name", "page_view"}, {"props", nullptr}});
  // The answer has two layers: the outer one is empty for an unknown command, the inner one holds
  // the command's value or its error.
  ASSERT_TRUE(ok && *ok);
  EXPECT_TRUE((*ok)->is_null());
  auto no_props = plugin.handle_command("track_event", {{"name", "page_view"}});
  ASSERT_TRUE(no_props && *no_props);
  auto number = plugin.handle_command("track_event", {{"name", "x"}, {"props", 5}});
  ASSERT_TRUE(number && !*number);
  EXPECT_NE(number->error().find("must be absent or a JSON object"), std::string::npos);
  auto unnamed = plugin.handle_command("track_event", {{"props", nullptr}});
  ASSERT_TRUE(unnamed && !*unnamed);
  EXPECT_EQ(unnamed->error(),
            "invalid args `name` for command `track_event`: command track_event missing required key name");
  EXPECT_FALSE(plugin.handle_command("no_such_command", nlohmann::json::object()));
  plugin.on_exit();
  ASSERT_EQ(server.requests().size(), 1u);
  const auto sent = nlohmann::json::parse(server.requests()[0].body);
  // Of the four `track_event` commands only the two valid ones were queued, and they travel in one
  // request.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].at("eventName"), "page_view");
}

TEST(KitemetricsPlugin, WithoutAHostTheSelfHostedKeyTracksNothing) {
  testing::LogCapture logs;
  // The second `with_options` replaces the first as a whole, so the host given before is gone.
  Plugin plugin = Builder("A-QZ-5163072941").with_options({.host = "https://x.example"}).with_options({}).build();
  ASSERT_TRUE(plugin.setup("0.1.0", fixed_deps()));
  EXPECT_TRUE(logs.contains("Host parameter must be defined when using Self-Hosted App Key."));
  // The set-up succeeded with tracking disabled, so the command is accepted and the queue stays
  // empty.
  ASSERT_TRUE(plugin.handle_command("track_event", {{"name", "e"}, {"props", nullptr}}).value());
  EXPECT_TRUE(plugin.client()->dispatcher().is_empty());
}

// Unlike a missing host, which only disables tracking, a host that is not a URL makes the set-up
// fail.
TEST(KitemetricsPlugin, AnInvalidHostStopsTheSetUp) {
  Plugin plugin = Builder("A-QZ-1").with_options({.host = "no url"}).build();
  EXPECT_FALSE(plugin.setup("0.1.0", fixed_deps()));
}

}  // namespace
}  // namespace tessmar::kitemetrics
