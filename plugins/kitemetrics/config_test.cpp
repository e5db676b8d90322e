/*
 * Tests how App Keys and hosts decide between an enabled configuration, a disabled one and an
 * error. A table runs each key form through Config::create and compares both the result and the
 * log lines it left; two further tests cover the feedback URL with the default interval, and hosts
 * that must fail. Expected development URLs are built from development_host(), so they follow the
 * address set by the build.
 */
#include "kitemetrics/config.hpp"

#include <gtest/gtest.h>

#include "log/targets.hpp"
#include "support/log_capture.hpp"

namespace tessmar::kitemetrics {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kSelfHosted =
    "Host parameter must be defined when using Self-Hosted App Key. Tracking will be disabled.";

// One row of the table: the input, then the expected outcome. At most one of the two message flags
// is set in a row, since create returns right after logging either.
struct KeyCase {
  std::string key;
  std::optional<std::string> host;
  bool enabled;
  std::string events_url;  // when enabled
  bool self_hosted_message;
  bool invalid_message;
};

TEST(KitemetricsConfig, AppKeyForms) {
  const std::string dev = std::string(development_host());
  const std::vector<KeyCase> cases = {
      {"A-QZ-5163072941", "https://stats.example", true, "https://stats.example/api/v0/events", false, false},
      {"A-QZ-5163072941", std::nullopt, false, "", true, false},
      {"A-DEV-1", std::nullopt, true, dev + "/api/v0/events", false, false},
      {"A-DEV-1", "https://h.example", true, "https://h.example/api/v0/events", false, false},
      {"A-QZ-", "https://h.example", true, "https://h.example/api/v0/events", false, false},
      {"--", std::nullopt, false, "", false, true},
      {"-DEV-", std::nullopt, true, dev + "/api/v0/events", false, false},
      {"", "https://h.example", false, "", false, true},
      {"A-qz-1", "https://h.example", false, "", false, true},
      {"A-QZ-1-2", "https://h.example", false, "", false, true},
      {"A-EU-1", "https://h.example", false, "", false, true},
      {"A-QZ", "https://h.example", false, "", false, true},
      {"A-QZ-1", "https://h.example/", true, "https://h.example//api/v0/events", false, false},
  };
  for (const auto& c : cases) {
    testing::LogCapture logs;
    auto config = Config::create(c.key, {.host = c.host, .flush_interval = 5s});
    // Rejected keys must also give a value here: they disable tracking and are not an error.
    ASSERT_TRUE(config) << c.key << ": " << config.error();
    EXPECT_EQ(config->enabled(), c.enabled) << c.key;
    if (c.enabled) {
      EXPECT_EQ(config->app_key, c.key);
      EXPECT_EQ(config->events_url, c.events_url) << c.key;
      EXPECT_EQ(config->flush_interval, 5s);
    } else {
      EXPECT_EQ(config->app_key, "");
      // The development address is expected even in rows that give a host, as disabled() takes no
      // options.
      EXPECT_EQ(config->events_url, dev + "/api/v0/events");
      EXPECT_EQ(config->feedback_url, dev + "/api/v0/feedback");
      EXPECT_EQ(config->flush_interval, 60s) << "a disabled configuration ignores the options";
    }
    const auto lines = logs.messages_of(log::targets::kKitemetricsConfig);
    EXPECT_EQ(logs.count(kSelfHosted), c.self_hosted_message ? 1u : 0u) << c.key;
    // Only the end is compared: the self-hosted message shares "Tracking will be disabled." but
    // lacks "is invalid.", so the two are told apart.
    const bool invalid = std::ranges::any_of(lines, [](const std::string& l) {
      return l.ends_with("is invalid. Tracking will be disabled.");
    });
    EXPECT_EQ(invalid, c.invalid_message) << c.key;
    for (const auto& l : lines) {
      // Searching for an empty string succeeds at position 0, so an empty key would fail this
      // check without having been logged.
      if (!c.key.empty()) {
        EXPECT_EQ(l.find(c.key), std::string::npos) << "the key is never logged: " << l;
      }
    }
    for (const auto& r : logs.records()) {
      if (r.target == log::targets::kKitemetricsConfig) {
        EXPECT_EQ(r.level, log::Level::Debug);
      }
    }
  }
}

TEST(KitemetricsConfig, FeedbackUrlAndDefaultInterval) {
  auto config = Config::create("A-QZ-5163072941", {.host = "https://stats.example"});
  ASSERT_TRUE(config);
  EXPECT_EQ(config->feedback_url, "https://stats.example/api/v0/feedback");
  EXPECT_EQ(config->flush_interval, 60s);
}

TEST(KitemetricsConfig, AHostThatGivesNoValidUrlFails) {
  // The key passes the self-hosted rules, so the host alone causes each failure.
  for (const std::string host : {"not a url", "ftp://h.example", "https://exa mple", ""}) {
    auto config = Config::create("A-QZ-1", {.host = host});
    EXPECT_FALSE(config) << host;
  }
}

}  // namespace
}  // namespace tessmar::kitemetrics
