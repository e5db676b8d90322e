/*
 * Builds the inputs of the engine benchmarks: two displays side by side, a configuration with a
 * chosen number of rules, and a snapshot of a chosen number of windows. Rules and windows draw on
 * the same App0, App1, ... names, so some rules match windows in the snapshot. The layout of the
 * background windows follows from the loop index alone, so it repeats from run to run.
 */
#include "core/engine/bench_scene_bench.hpp"

namespace tessmar::core::engine::bench {

std::vector<displays::DisplayInfo> two_displays() {
  displays::DisplayInfo a{"1", {0, 0, 1920, 1080}, true, 1.0, std::nullopt};
  displays::DisplayInfo b{"2", {1920, 0, 1920, 1080}, false, 1.0, std::nullopt};
  return {a, b};
}

config::AppConfig bench_settings(std::uint32_t focus_limit, int rules) {
  config::AppConfig cfg;
  config::Profile p = config::Profile::defaults();
  p.focus_limit = focus_limit;
  cfg.profiles.push_back(p);
  cfg.active_profile_id = p.id;
  for (int i = 0; i < rules; ++i) {
    config::AppRule r;
    r.id = "rule-" + std::to_string(i);
    // Every tenth rule exempts an application that is on screen.
    r.process_name = (i % 10 == 0) ? "App" + std::to_string(i) : "Absent" + std::to_string(i);
    r.rule_type = config::RuleType::DimExempt;
    cfg.rules.push_back(r);
  }
  return cfg;
}

WindowInfo desktop(int n, std::uint32_t focused_wid, std::string owner, displays::Rect frame) {
  WindowInfo w;
  w.owner_name = std::move(owner);
  w.wid = focused_wid;
  w.pid = static_cast<std::int32_t>(focused_wid);
  w.frame = frame;
  w.z_order.push_back(focused_wid);
  for (int i = 1; i < n; ++i) {
    const std::uint32_t wid = 1000 + static_cast<std::uint32_t>(i);
    const displays::Rect frame{static_cast<double>((i * 97) % 3400), static_cast<double>((i * 53) % 900), 400, 300};
    if (i <= 3) {
      w.same_app_windows.push_back(WindowSummary{w.owner_name, frame, wid, w.pid});
    } else {
      // Two windows in a row share an application: i = 20 and 21 both give App10 with pid 110,
      // which rule-10 exempts.
      const int app = i / 2;
      w.other_app_windows.push_back(
          WindowSummary{"App" + std::to_string(app), frame, wid, static_cast<std::int32_t>(100 + app)});
    }
    w.z_order.push_back(wid);
  }
  w.app_windows_contiguous = true;
  return w;
}

}  // namespace tessmar::core::engine::bench
