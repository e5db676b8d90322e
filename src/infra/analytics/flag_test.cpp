/*
 * Runs the opt-out flag against real store files in a temporary folder, and the flagged tracker
 * against lambdas that stand for the flag and the analytics client. The flag tests share one
 * registry where the open store matters and take a second one where the file itself must be read
 * again. The tracker tests collect the sent events or the log records and compare them exactly.
 */
#include "infra/analytics/flag.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "infra/analytics/flagged_tracker.hpp"
#include "infra/config_store/config_store.hpp"
#include "log/targets.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::infra::analytics {
namespace {

// The temporary stream is destroyed at the end of the statement, so the text is flushed and the
// file closed before the caller opens it.
void write(const std::filesystem::path& p, std::string_view text) { std::ofstream(p) << text; }

TEST(AnalyticsFlag, StoredValues) {
  // Only the JSON value false turns the flag off. The string "false", 0 and null are not booleans,
  // and the array and the plain text do not open as a store, so they all count as on.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {R"({})", true},
      {R"({"analyticsEnabled": false})", false},
      {R"({"analyticsEnabled": true})", true},
      {R"({"analyticsEnabled": "false"})", true},
      {R"({"analyticsEnabled": 0})", true},
      {R"({"analyticsEnabled": null})", true},
      {R"([1, 2])", true},
      {"not json", true},
  };
  for (const auto& [text, enabled] : cases) {
    testing::TempDir dir;
    store::Registry registry;
    write(dir / "store.json", text);
    EXPECT_EQ(analytics_enabled(dir / "store.json", registry), enabled) << text;
  }
  store::Registry registry;
  // With no store path the answer comes before the registry is asked.
  EXPECT_TRUE(analytics_enabled(fail("no data folder"), registry));
}

TEST(AnalyticsFlag, SetIsReadBackAndSurvivesASettingsSave) {
  testing::TempDir dir;
  store::Registry registry;
  const auto file = dir / "store.json";
  ASSERT_TRUE(set_analytics_enabled(file, registry, false));
  EXPECT_FALSE(analytics_enabled(file, registry));
  // The settings store shares the registry, so its save writes the whole store with the flag set
  // above still in it.
  config_store::ConfigStore settings(file, registry);
  auto config = settings.load_config();
  settings.save_config(config);
  store::Registry fresh;  // reads the file again
  EXPECT_FALSE(analytics_enabled(file, fresh));
  auto stored = fresh.open(file);
  ASSERT_TRUE(stored);
  EXPECT_TRUE((*stored)->get("config").has_value());
  ASSERT_TRUE(set_analytics_enabled(file, registry, true));
  EXPECT_TRUE(analytics_enabled(file, registry));
}

TEST(AnalyticsFlag, AStoreThatCannotBeWrittenGivesItsError) {
  testing::TempDir dir;
  store::Registry registry;
  std::filesystem::create_directory(dir / "store.json");  // a folder where the file should be
  // Reading hides the failure to open and answers on, while setting the flag below has to report
  // it.
  EXPECT_TRUE(analytics_enabled(dir / "store.json", registry));
  auto set = set_analytics_enabled(dir / "store.json", registry, false);
  ASSERT_FALSE(set);
  EXPECT_FALSE(set.error().empty());
  EXPECT_FALSE(set_analytics_enabled(fail("no data folder"), registry, false));
}

TEST(AnalyticsTracker, TheFlagIsReadForEveryEvent) {
  // The lambda captures this variable by reference, so changing it between events acts like the
  // user changing the setting.
  bool enabled = true;
  std::vector<std::string> sent;
  FlaggedTracker tracker([&] { return enabled; },
                         [&](std::string_view name, std::optional<nlohmann::json> props) {
                           sent.push_back(std::string(name) + (props ? " " + props->dump() : ""));
                           return Result<void>{};
                         });
  tracker.track("dim_toggle", std::nullopt);
  enabled = false;
  tracker.track("dim_intensity", nlohmann::json{{"intensity", 180}});
  enabled = true;
  tracker.track("dim_intensity", nlohmann::json{{"intensity", 180}});
  // The middle event fell while the flag was off and is dropped, not queued for later, so only the
  // first and third arrive.
  EXPECT_EQ(sent, (std::vector<std::string>{"dim_toggle", R"(dim_intensity {"intensity":180})"}));
}

TEST(AnalyticsTracker, ARefusedEventIsAWarning) {
  testing::LogCapture logs;
  FlaggedTracker tracker([] { return true; },
                         [](std::string_view, std::optional<nlohmann::json>) -> Result<void> {
                           return fail("bad props");
                         });
  tracker.track("tray_menu_clicked", nlohmann::json(5));
  ASSERT_EQ(logs.records().size(), 1u);
  EXPECT_EQ(logs.records()[0].level, log::Level::Warn);
  EXPECT_EQ(logs.records()[0].target, log::targets::kAnalytics);
  EXPECT_EQ(logs.records()[0].message, "[Analytics] track tray_menu_clicked failed: bad props");
}

}  // namespace
}  // namespace tessmar::infra::analytics
