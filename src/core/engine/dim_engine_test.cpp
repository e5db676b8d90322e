// Construction, the published snapshot and its JSON form, target equality.
#include "core/engine/dim_engine.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/json/json.hpp"
#include "support/engine_fixture.hpp"
#include "support/fake_clock.hpp"

namespace tessmar::core::engine {
namespace {

using testing::engine_settings;
using testing::EngineRig;

// The driver calls are expected as text because the recording driver writes each call down that
// way; want_opacity holds the whole set_intensity call.
struct ConstructionCase {
  std::string name;
  std::string active_profile_id;
  std::uint8_t intensity;
  std::uint32_t duration_ms;
  std::uint8_t want_intensity;
  std::string want_duration;
  std::string want_opacity;
};

// The driver hears the fade and the intensity at once, so the overlays show
// the stored intensity before anything changes it.
TEST(DimEngineConstruction, TakesIntensityAndFadeFromTheActiveProfile) {
  // Milliseconds reach the driver as seconds, so 300 becomes 0.3, and a zero fade becomes 0.001.
  // With the unknown id "nope" the first profile's 55 and 300 are not used; the engine falls back
  // to intensity 40 and 180 ms.
  const std::vector<ConstructionCase> cases = {
      {"active profile", "standard", 55, 300, 55, "set_animation_duration(0.3)", "set_intensity(55)"},
      {"unknown active profile", "nope", 55, 300, 40, "set_animation_duration(0.18)", "set_intensity(40)"},
      {"zero fade", "standard", 40, 0, 40, "set_animation_duration(0.001)", "set_intensity(40)"},
      {"long fade", "standard", 40, 2000, 40, "set_animation_duration(2)", "set_intensity(40)"},
      {"intensity 70", "standard", 70, 180, 70, "set_animation_duration(0.18)", "set_intensity(70)"},
      {"intensity above 100 kept, sent capped", "standard", 150, 180, 150, "set_animation_duration(0.18)",
       "set_intensity(100)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto cfg = engine_settings();
    cfg.profiles[0].intensity = c.intensity;
    cfg.profiles[0].animation.duration_ms = c.duration_ms;
    cfg.active_profile_id = c.active_profile_id;
    // Declared before the engine, so it is destroyed after it; the engine goes on reading the
    // clock it was given.
    testing::FakeClock clock;
    auto [driver, record] = testing::recording_driver();
    DimEngine engine(cfg, std::move(driver), clock);
    // Comparing the whole list also fixes the order, fade before intensity, and rules out further
    // calls during construction.
    EXPECT_EQ(record->calls, (std::vector<std::string>{c.want_duration, c.want_opacity}));
    // With 150 in the profile the engine reports 150, though the driver was sent 100.
    EXPECT_EQ(engine.intensity(), c.want_intensity);
    EXPECT_EQ(engine.state().intensity, c.want_intensity);
    EXPECT_TRUE(engine.enabled());
    // Dimming is on, but no window has been focused yet, so the overlays stay hidden.
    EXPECT_TRUE(engine.overlays_hidden());
  }
}

TEST(DimEngineState, FirstSnapshotAndItsJson) {
  EngineRig rig(engine_settings(), {testing::display("1", 0, 0, 1512, 982, true)});
  EngineState s = rig->state();
  EXPECT_TRUE(s.enabled);
  EXPECT_EQ(s.intensity, 40);
  EXPECT_EQ(s.pause_reason, std::nullopt);
  EXPECT_EQ(s.ax_trusted, std::nullopt);
  EXPECT_FALSE(s.presentation);
  EXPECT_FALSE(s.force_break);
  ASSERT_EQ(s.displays.size(), 1u);
  // The text is compared exactly, so the order of the fields and the form of the numbers count:
  // frame values are written as 1512.0, intensities as 40, and empty optionals as null.
  EXPECT_EQ(to_json_text(s),
            R"({"enabled":true,"intensity":40,"active_profile_id":"standard","profiles":[{"id":"standard",)"
            R"("name":"Standard","intensity":40,"color":[0,0,0],"animation":{"enabled":true,"duration_ms":180},)"
            R"("focus_mode":"SingleWindow","focus_limit":1,"appearance":null}],"pause_reason":null,)"
            R"("displays":[{"id":"1","frame":{"x":0.0,"y":0.0,"width":1512.0,"height":982.0},"is_primary":true,)"
            R"("scale_factor":1.0,"name":null}],"ax_trusted":null,"presentation":false,"force_break":false})");

  // The value has three states. It is null until this call, and false must not be written as null.
  rig->set_ax_trusted(false);
  EXPECT_EQ(rig->state().ax_trusted, std::optional<bool>(false));
  EXPECT_NE(to_json_text(rig->state()).find(R"("ax_trusted":false)"), std::string::npos);
}

TEST(DimEngineState, PauseReasonsAreWrittenAsBareNames) {
  // The quotes belong to the expected text: the reason is a plain JSON string, not an object.
  EXPECT_EQ(json::to_text(PauseReason::ExemptApp), R"("ExemptApp")");
  EXPECT_EQ(json::to_text(PauseReason::NoFocusPaused), R"("NoFocusPaused")");
  EXPECT_EQ(json::to_text(PauseReason::SystemView), R"("SystemView")");
}

// Two different rectangles are needed, since the swap below would otherwise change nothing.
HighlightTarget sample_target() {
  HighlightTarget t;
  t.rects = {{0, 0, 100, 100}, {200, 0, 50, 50}};
  t.display_anchors = {{"1", 7}};
  t.anchor_wid = 7;
  return t;
}

TEST(HighlightTargetEquality, IgnoresAppChangedOnly) {
  HighlightTarget a = sample_target();
  HighlightTarget b = sample_target();
  b.app_changed = true;
  EXPECT_EQ(a, b);

  HighlightTarget reordered = sample_target();
  // The order counts because the first rectangle has a meaning of its own:
  // target_anchor_fullscreen() reads it.
  std::swap(reordered.rects[0], reordered.rects[1]);
  EXPECT_NE(a, reordered);

  HighlightTarget other_anchor = sample_target();
  other_anchor.anchor_wid = 8;
  EXPECT_NE(a, other_anchor);

  HighlightTarget other_display = sample_target();
  other_display.display_anchors[0].display_id = "2";
  EXPECT_NE(a, other_display);

  HighlightTarget nan = sample_target();
  nan.rects[0].x = std::nan("");
  // A NaN is unequal to itself, so a target holding one does not even equal its own copy. The ==
  // is written out because that operator is what is tested.
  EXPECT_FALSE(nan == nan);
}

TEST(TargetAnchorFullscreen, ComparesTheFirstRectangles) {
  HighlightTarget t;
  t.rects = {{0, 0, 1512, 982}};
  EXPECT_FALSE(DimEngine::target_anchor_fullscreen(t));  // covers a display, but no fullscreen rects
  t.fullscreen_rects = {{0, 0, 1512, 982}};
  EXPECT_TRUE(DimEngine::target_anchor_fullscreen(t));
  // The origin and width still agree; a different height alone is enough to fail the comparison.
  t.fullscreen_rects = {{0, 0, 1512, 900}};
  EXPECT_FALSE(DimEngine::target_anchor_fullscreen(t));
}

}  // namespace
}  // namespace tessmar::core::engine
