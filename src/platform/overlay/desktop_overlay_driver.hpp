#pragma once
// The engine's overlay driver on the desktop: every operation copies its
// arguments into one task for the main-thread loop and returns at once. The
// tasks run one at a time in posting order, each holding the driver's state
// lock for its whole run; all window work happens there. The overlay windows
// are the main thread's: a driver dropped on the engine thread (as the engine
// ends) hands them to the main loop to be destroyed there.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/engine/overlay_driver.hpp"
#include "platform/desktop.hpp"
#include "platform/overlay/overlay_state.hpp"

namespace tessmar::platform::overlay {

// Raises the given windows of a process through the accessibility interface
// and answers how many were raised. Called on the main thread.
using RaiseWindows = std::function<std::size_t(std::int32_t pid, const std::vector<std::uint32_t>& wids)>;

class DesktopOverlayDriver final : public core::engine::OverlayDriver {
 public:
  // `desktop` must outlive the driver and every task it posted. Without
  // `raise_windows` the windows are raised through the desktop's
  // accessibility interface (focus::raise_windows).
  explicit DesktopOverlayDriver(Desktop& desktop, RaiseWindows raise_windows = {});
  ~DesktopOverlayDriver() override;
  DesktopOverlayDriver(const DesktopOverlayDriver&) = delete;
  DesktopOverlayDriver& operator=(const DesktopOverlayDriver&) = delete;

  void raise_app_windows(std::int32_t pid, std::vector<std::uint32_t> wids) override;
  void reconcile_displays(std::vector<core::displays::DisplaySettings> displays) override;
  void hide_all(bool animate) override;
  void reassert() override;
  void retarget(std::optional<core::engine::HighlightTarget> target, bool animate) override;
  void set_intensity(std::uint8_t intensity) override;
  void set_animation_duration(double seconds) override;

  // Posts a task that reads the state under the lock (diagnostics and tests;
  // the engine never looks at the overlays' state).
  void inspect(std::function<void(const OverlayInner&)> reader);

 private:
  using Body = std::move_only_function<void(Desktop&, OverlayInner&)>;

  struct Shared {
    std::mutex mutex;
    // A task failed half-way: the state may be inconsistent, and every later
    // task does nothing.
    bool poisoned = false;
    OverlayInner inner;
  };

  void on_main(Body body);

  Desktop& desktop_;
  RaiseWindows raise_windows_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace tessmar::platform::overlay
