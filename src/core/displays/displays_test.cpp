// The effective settings of each display: which profile lends colour and
// fades, which intensity override applies, and which displays are left out.
#include "core/displays/displays.hpp"

#include <gtest/gtest.h>

#include "core/config/app_config.hpp"

namespace tessmar::core::displays {
namespace {

using config::AppConfig;
using config::DisplayConfig;
using config::Profile;

// The name repeats the id, so one string identifies a test profile.
Profile profile(std::string id, std::uint8_t intensity, config::Color color, bool animated) {
  Profile p;
  p.id = std::move(id);
  p.name = p.id;
  p.intensity = intensity;
  p.color = color;
  p.animation.enabled = animated;
  return p;
}

// Every display made here has the same frame, scale and name and is primary, so two of them differ
// only in their id.
DisplayInfo display(std::string id) { return DisplayInfo{std::move(id), {0, 0, 1512, 982}, true, 2.0, "Built-in"}; }

// Runs effective_settings once per row, with the two profiles differing in intensity, colour and
// animation flag, so a value taken from the wrong profile shows up in the comparison.
TEST(EffectiveSettings, Table) {
  const Profile active = profile("active", 40, {10, 20, 30}, true);
  const Profile other = profile("other", 80, {200, 100, 0}, false);
  struct Case {
    const char* name;
    std::string display_id;
    std::vector<DisplayConfig> configs;
    // Expected: nullopt for "not dimmed", else override, colour and animation flag.
    bool dimmed;
    // With dimmed true, nullopt means that no override may be reported, not that the check is
    // skipped.
    std::optional<std::uint8_t> override_;
    config::Color color;
    bool animated;
  };
  // In each DisplayConfig the values start with the display id, the enabled flag and the intensity
  // override, and the last one is the profile id.
  const std::vector<Case> cases = {
      {"no display config", "1", {}, true, std::nullopt, active.color, true},
      {"disabled", "1", {{"1", false, 50, {}, {}}}, false, {}, {}, false},
      {"override, no profile", "1", {{"1", true, 50, {}, {}}}, true, 50, active.color, true},
      {"missing profile falls back", "1", {{"1", true, 25, {}, "gone"}}, true, 25, active.color, true},
      // Only colour and fades come from the named profile, never its intensity.
      {"named profile", "1", {{"1", true, {}, {}, "other"}}, true, std::nullopt, other.color, false},
      {"first of duplicates decides (disabled)",
       "1",
       {{"1", false, {}, {}, {}}, {"1", true, 60, {}, "other"}},
       false,
       {},
       {},
       false},
      {"first of duplicates decides (enabled)",
       "1",
       {{"1", true, 60, {}, {}}, {"1", false, {}, {}, {}}},
       true,
       60,
       active.color,
       true},
      {"id compared with case", "screen-1", {{"Screen-1", false, {}, {}, {}}}, true, std::nullopt, active.color, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh settings for each row keep display entries from leaking into the next one.
    AppConfig cfg = AppConfig::defaults();
    cfg.profiles = {active, other};
    cfg.active_profile_id = "active";
    cfg.displays = c.configs;
    const DisplayInfo d = display(c.display_id);
    auto s = effective_settings(cfg, active, d);
    // A mismatch here ends the whole test, so the rows after it do not run; the EXPECT checks
    // below let the loop go on.
    ASSERT_EQ(s.has_value(), c.dimmed);
    // A left-out display has no settings to compare, and reading through the empty optional would
    // be undefined.
    if (!s) continue;
    EXPECT_EQ(s->id, d.id);
    EXPECT_EQ(s->frame, d.frame);
    EXPECT_EQ(s->is_primary, d.is_primary);
    EXPECT_EQ(s->scale_factor, d.scale_factor);
    EXPECT_EQ(s->name, d.name);
    EXPECT_EQ(s->intensity_override, c.override_);
    EXPECT_EQ(s->color, c.color);
    EXPECT_EQ(s->animation_enabled, c.animated);
  }
}

// The ids go in as 3, 2, 1 and only 2 has an entry, a disabled one. The result must be 3, 1:
// displays without an entry stay in, and sorting by id would fail the test.
TEST(CollectSettings, KeepsOrderAndLeavesOutDisabledDisplays) {
  const Profile active = profile("active", 40, {1, 2, 3}, true);
  AppConfig cfg = AppConfig::defaults();
  cfg.profiles = {active};
  cfg.active_profile_id = "active";
  cfg.displays = {{"2", false, {}, {}, {}}};
  auto out = collect_settings(cfg, active, {display("3"), display("2"), display("1")});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].id, "3");
  EXPECT_EQ(out[1].id, "1");
  EXPECT_TRUE(collect_settings(cfg, active, {}).empty());
}

// Vector equality compares element by element, so the same displays in another order count as a
// different list.
TEST(DisplayInfoEquality, ListsCompareInOrder) {
  std::vector<DisplayInfo> a = {display("1"), display("2")};
  std::vector<DisplayInfo> b = {display("2"), display("1")};
  EXPECT_NE(a, b);
  EXPECT_EQ(a, (std::vector<DisplayInfo>{display("1"), display("2")}));
  DisplayInfo unnamed = display("1");
  unnamed.name = std::nullopt;
  EXPECT_NE(unnamed, display("1"));
}

}  // namespace
}  // namespace tessmar::core::displays
