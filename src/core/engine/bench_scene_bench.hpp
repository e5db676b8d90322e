#pragma once
// Scenes for the engine benchmarks: a desktop of n candidate windows on two
// displays, rules, triggers and a driver that only counts.

#include <cstdint>
#include <string>
#include <vector>

#include "core/config/app_config.hpp"
#include "core/engine/dim_engine.hpp"

namespace tessmar::core::engine::bench {

// Does nothing; keeps the driver's cost out of the engine's numbers.
class NullDriver final : public OverlayDriver {
 public:
  void raise_app_windows(std::int32_t, std::vector<std::uint32_t>) override { ++calls; }
  void reconcile_displays(std::vector<displays::DisplaySettings>) override { ++calls; }
  void hide_all(bool) override { ++calls; }
  void reassert() override { ++calls; }
  void retarget(std::optional<HighlightTarget>, bool) override { ++calls; }
  void set_intensity(std::uint8_t) override { ++calls; }
  void set_animation_duration(double) override { ++calls; }
  std::uint64_t calls = 0;
};

std::vector<displays::DisplayInfo> two_displays();

// Settings with one profile (mode, focus limit) and `rules` rules, every tenth
// of them a DimExempt rule naming an application on screen.
config::AppConfig bench_settings(std::uint32_t focus_limit, int rules);

// n windows: the focused one (wid 1, pid 1, owner `owner`), up to three more of
// its application, the rest of other applications, two windows each.
WindowInfo desktop(int n, std::uint32_t focused_wid = 1, std::string owner = "Editor",
                   displays::Rect frame = {100, 100, 800, 600});

}  // namespace tessmar::core::engine::bench
