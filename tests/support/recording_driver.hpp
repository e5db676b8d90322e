#pragma once
// An overlay driver that turns every call into a short comparable line, e.g.
// "retarget(wid=101 rects=2 anchors=[1:101] animate=true)", "hide_all(false)",
// "set_intensity(60)". The engine owns the driver; the test keeps the shared
// record.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/overlay_driver.hpp"

namespace tessmar::testing {

struct DriverRecord {
  std::vector<std::string> calls;
  // Everything handed over, in call order.
  std::vector<std::optional<core::engine::HighlightTarget>> targets;
  std::vector<std::vector<core::displays::DisplaySettings>> reconciles;

  // The calls so far, emptying the list.
  std::vector<std::string> take() { return std::exchange(calls, {}); }
  void clear() {
    calls.clear();
    targets.clear();
    reconciles.clear();
  }
};

class RecordingDriver final : public core::engine::OverlayDriver {
 public:
  explicit RecordingDriver(std::shared_ptr<DriverRecord> record) : record_(std::move(record)) {}

  void raise_app_windows(std::int32_t pid, std::vector<std::uint32_t> wids) override;
  void reconcile_displays(std::vector<core::displays::DisplaySettings> displays) override;
  void hide_all(bool animate) override;
  void reassert() override;
  void retarget(std::optional<core::engine::HighlightTarget> target, bool animate) override;
  void set_intensity(std::uint8_t intensity) override;
  void set_animation_duration(double seconds) override;

 private:
  std::shared_ptr<DriverRecord> record_;
};

// A driver for an engine and the record the test reads.
inline std::pair<std::unique_ptr<RecordingDriver>, std::shared_ptr<DriverRecord>> recording_driver() {
  auto record = std::make_shared<DriverRecord>();
  return {std::make_unique<RecordingDriver>(record), record};
}

// "retarget(...)"'s description of a target: "wid=101 rects=2 anchors=[1:101]" or "none".
std::string describe_target(const std::optional<core::engine::HighlightTarget>& target);

}  // namespace tessmar::testing
