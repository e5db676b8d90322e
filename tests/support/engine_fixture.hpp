#pragma once
// Building blocks for engine tests: settings, displays, window snapshots, and an
// engine wired to a recording driver and a fake clock.

#include <memory>
#include <string>
#include <vector>

#include "core/clock/clock.hpp"
#include "core/config/app_config.hpp"
#include "core/engine/dim_engine.hpp"
#include "support/engine_printers.hpp"
#include "support/fake_clock.hpp"
#include "support/recording_driver.hpp"

namespace tessmar::testing {

// One profile "standard" (intensity 40, fade 180 ms, SingleWindow, limit 1),
// no rules, no displays, no triggers, default general settings.
core::config::AppConfig engine_settings();

core::displays::DisplayInfo display(std::string id, double x, double y, double w, double h, bool primary = false);

core::engine::WindowSummary summary(std::string owner, std::uint32_t wid, std::int32_t pid, core::displays::Rect frame);

// A focused window with nothing around it: z_order holds only the window.
core::engine::WindowInfo focused_window(std::string owner, std::uint32_t wid, std::int32_t pid,
                                        core::displays::Rect frame);

// Builds a WindowInfo: the focused window first in z_order, then every added
// window in the order added, unless z() sets the order.
class Scene {
 public:
  Scene(std::string owner, std::uint32_t wid, std::int32_t pid, core::displays::Rect frame);
  // Another window of the focused process.
  Scene& same(std::uint32_t wid, core::displays::Rect frame);
  // A window of another process.
  Scene& other(std::string owner, std::uint32_t wid, std::int32_t pid, core::displays::Rect frame);
  Scene& fullscreen_rect(core::displays::Rect r);
  Scene& fullscreen(bool on = true);
  Scene& contiguous(bool on);
  Scene& z(std::vector<std::uint32_t> order);
  const core::engine::WindowInfo& info() const { return w_; }
  operator core::engine::WindowInfo() const { return w_; }
  core::engine::FocusEvent event() const { return core::engine::FocusEvent::focused(w_); }

 private:
  core::engine::WindowInfo w_;
};

// One 2000 × 1200 primary display "1" at the origin.
std::vector<core::displays::DisplayInfo> one_display();

// The editor window most engine tests focus: "Editor", window 101, pid 10.
Scene editor();

// An engine over a recording driver and a fake clock, with the record of the
// constructor's calls cleared.
struct EngineRig {
  explicit EngineRig(core::config::AppConfig settings = engine_settings(),
                     std::vector<core::displays::DisplayInfo> screens = {});
  // On the heap, so the engine's reference survives moving the rig.
  std::unique_ptr<testing::FakeClock> clock = std::make_unique<testing::FakeClock>();
  std::shared_ptr<DriverRecord> record;
  std::unique_ptr<core::engine::DimEngine> engine;

  core::engine::DimEngine& operator*() { return *engine; }
  core::engine::DimEngine* operator->() { return engine.get(); }
  std::vector<std::string> calls() { return record->take(); }
};

}  // namespace tessmar::testing
