/*
 * Checks analytics against a real plug-in whose host is a loopback server and a settings store in
 * a temporary directory. The tests send events through the page commands or the native tracker,
 * then count what the dispatcher has queued; one also lets the queue go out and reads the request
 * body.
 */
#include "app/analytics.hpp"

#include <gtest/gtest.h>

#include "infra/analytics/flag.hpp"
#include "support/loopback_http_server.hpp"
#include "support/recording_app.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::app {
namespace {

using namespace std::chrono_literals;

// Keeps the answer of a command. The callback points back at this object, which must stay in place
// until it has run.
struct Answered {
  std::optional<ipc::Answer> answer;
  ipc::AnswerFn fn() {
    return [this](ipc::Answer a) { answer = std::move(a); };
  }
};

class AnalyticsInTheProgram : public ::testing::Test {
 protected:
  AnalyticsInTheProgram()
      : plugin_(kitemetrics::Builder("A-QZ-5163072941").with_options({.host = server_.base_url()}).build()) {
    EXPECT_TRUE(plugin_.setup("0.1.0", {.system_properties = kitemetrics::SystemProperties{.os_name = "Linux"}}));
  }

  // The order matters: the plug-in is built from the server's address, and the store from the
  // directory and the registry.
  testing::LoopbackHttpServer server_;
  kitemetrics::Plugin plugin_;
  testing::TempDir dir_;
  infra::store::Registry registry_;
  infra::config_store::ConfigStore store_{dir_ / "store.json", registry_};
};

TEST_F(AnalyticsInTheProgram, ThePageEventsGoToThePluginWhateverTheFlag) {
  StoreAnalyticsFlag flag([this] { return &store_; });
  testing::RecordingApp app;
  ASSERT_TRUE(flag.set_analytics_enabled(app, false));
  EXPECT_EQ(flag.analytics_enabled(app), Result<bool>(false));

  windows::HostCommands commands = analytics_commands(plugin_);
  ASSERT_TRUE(commands.handles("plugin:kitemetrics|track_event"));
  EXPECT_FALSE(commands.handles("get_settings"));
  Answered ok;
  commands.run("plugin:kitemetrics|track_event", {{"name", "page_view"}, {"props", nullptr}}, ok.fn());
  ASSERT_TRUE(ok.answer && *ok.answer);
  EXPECT_EQ((*ok.answer)->text, "null");
  Answered bad;
  // Null props pass as absent, but a number is refused before anything is queued.
  commands.run("plugin:kitemetrics|track_event", {{"name", "page_view"}, {"props", 5}}, bad.fn());
  ASSERT_TRUE(bad.answer && !*bad.answer);
  EXPECT_NE(bad.answer->error().find("must be absent or a JSON object"), std::string::npos);
  Answered feedback;
  commands.run("plugin:kitemetrics|submit_feedback", {{"payload", nullptr}}, feedback.fn());
  ASSERT_TRUE(feedback.answer && !*feedback.answer);
  // Of the three commands only the first was queued, although the flag is off.
  EXPECT_EQ(plugin_.client()->dispatcher().size(), 1u);
}

TEST_F(AnalyticsInTheProgram, TheNativeTrackerReadsTheFlagForEveryEvent) {
  auto tracker = analytics_tracker(plugin_, [this] { return &store_; });
  tracker->track("app_started", std::nullopt);
  // Switched off after the tracker was made, so a flag read only once would let the second event
  // through.
  ASSERT_TRUE(infra::analytics::set_analytics_enabled(store_.store_file(), registry_, false));
  tracker->track("dim_toggle", std::nullopt);
  EXPECT_EQ(plugin_.client()->dispatcher().size(), 1u);
  plugin_.on_exit();  // what was queued before the switch still goes
  ASSERT_EQ(server_.requests().size(), 1u);
  // The body is an array of events, and its first is the one queued while the flag was on.
  EXPECT_EQ(nlohmann::json::parse(server_.requests()[0].body).at(0).at("eventName"), "app_started");
}

TEST_F(AnalyticsInTheProgram, WithoutAStoreTheFlagIsOn) {
  // The function exists but answers null, as before the program has a store.
  auto tracker = analytics_tracker(plugin_, [] { return nullptr; });
  tracker->track("app_started", std::nullopt);
  EXPECT_EQ(plugin_.client()->dispatcher().size(), 1u);
}

}  // namespace
}  // namespace tessmar::app
