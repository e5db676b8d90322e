/*
 * Checks the exact reply text of OpOutcome. The config part is written separately and spliced into
 * the expected text, so a change in the default settings doesn't break these cases.
 */
#include "core/ops/op_outcome.hpp"

#include <gtest/gtest.h>

#include "core/json/json.hpp"

namespace tessmar::core::ops {
namespace {

TEST(OpOutcomeJson, CompactTextWithKeysInOrder) {
  const auto cfg = config::AppConfig::defaults();
  const std::string config_text = json::to_text(cfg);
  // The 23 characters run up to the closing quote of "profiles", which pins the start of the
  // spliced part.
  ASSERT_EQ(config_text.substr(0, 23), R"({"version":1,"profiles")");

  // Both flags are left to their false defaults and must still be written.
  OpOutcome rule_made{cfg, std::nullopt, config::AppRule{"rule-1", "Mail", config::RuleType::DimExempt, true}};
  EXPECT_EQ(
      json::to_text(rule_made),
      R"({"config":)" + config_text +
          R"(,"profile":null,"rule":{"id":"rule-1","process_name":"Mail","rule_type":"DimExempt","enabled":true},)"
          R"("hotkeys_changed":false,"general_changed":false})");

  OpOutcome theme_set{cfg, std::nullopt, std::nullopt};
  EXPECT_EQ(json::to_text(theme_set),
            R"({"config":)" + config_text +
                R"(,"profile":null,"rule":null,"hotkeys_changed":false,"general_changed":false})");

  // Fills the profile and sets both flags, so null, object and true forms are all covered across
  // the three outcomes.
  OpOutcome imported{cfg, config::Profile::defaults(), std::nullopt, true, true};
  EXPECT_EQ(json::to_text(imported),
            R"({"config":)" + config_text +
                R"(,"profile":{"id":"standard","name":"Standard","intensity":40,"color":[0,0,0],)"
                R"("animation":{"enabled":true,"duration_ms":180},"focus_mode":"SingleWindow","focus_limit":1,)"
                R"("appearance":null},"rule":null,"hotkeys_changed":true,"general_changed":true})");
}

}  // namespace
}  // namespace tessmar::core::ops
