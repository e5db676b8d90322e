#pragma once
// What the engine asks of the screen. An implementation may queue the work
// (the desktop driver posts each call to the main thread) but must carry the
// calls out in the order they were made. Nothing is returned; the engine never
// waits.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/displays/displays.hpp"
#include "core/engine/highlight_target.hpp"

namespace tessmar::core::engine {

class OverlayDriver {
 public:
  virtual ~OverlayDriver() = default;

  // Bring these windows of the process to the front one after the other, so
  // the last ends frontmost.
  virtual void raise_app_windows(std::int32_t pid, std::vector<std::uint32_t> wids) = 0;
  // Make the overlays match these displays: add, update, remove.
  virtual void reconcile_displays(std::vector<displays::DisplaySettings> displays) = 0;
  // Hide every overlay, fading when animate is true.
  virtual void hide_all(bool animate) = 0;
  // The target is unchanged: put every shown overlay back below its anchor.
  virtual void reassert() = 0;
  // Dim every display around the target; none dims every display completely.
  virtual void retarget(std::optional<HighlightTarget> target, bool animate) = 0;
  // Opacity in percent; the driver caps it at 100.
  virtual void set_intensity(std::uint8_t intensity) = 0;
  // Fade duration in seconds.
  virtual void set_animation_duration(double seconds) = 0;
};

}  // namespace tessmar::core::engine
