/*
 * Turns each engine call into a closure that on_main queues on the main loop and later runs
 * against the shared overlay state. on_main adds what the bodies share: the lock, the check for an
 * earlier failure and the exception barrier, so a body only needs to do its window work. The pair
 * functions do that work on the state they are handed. Since the loop is strictly first in, first
 * out, a retarget posted after a reconcile finds the pairs that reconcile left.
 */
#include "platform/overlay/desktop_overlay_driver.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <exception>
#include <utility>

#include "log/log.hpp"
#include "platform/focus/ax_actions.hpp"
#include "platform/overlay/log_target.hpp"
#include "platform/overlay/overlay_tasks.hpp"

namespace tessmar::platform::overlay {

DesktopOverlayDriver::DesktopOverlayDriver(Desktop& desktop, RaiseWindows raise_windows)
    : desktop_(desktop), raise_windows_(std::move(raise_windows)), shared_(std::make_shared<Shared>()) {
  // The fallback captures the desktop and not the driver, so a copy held by a queued raise task
  // still works after the driver is gone.
  if (!raise_windows_)
    raise_windows_ = [&desktop](std::int32_t pid, const std::vector<std::uint32_t>& wids) {
      return focus::raise_windows(desktop.accessibility(), pid, wids);
    };
}

DesktopOverlayDriver::~DesktopOverlayDriver() {
  // The last reference to the state (and with it the windows) is dropped by a
  // task on the main thread, after the tasks posted before it. A loop that
  // stopped runs nothing more on the main thread, and the post drops it here.
  (void)desktop_.main_loop().post([shared = std::move(shared_)]() mutable { shared.reset(); });
}

// The task holds its own reference to the shared state and captures no `this`, so tasks still
// queued when the driver is destroyed run normally. An exception ends here and never reaches the
// loop.
void DesktopOverlayDriver::on_main(Body body) {
  // A failed post is dropped: the engine is not told.
  (void)desktop_.main_loop().post([shared = shared_, &desktop = desktop_, body = std::move(body)]() mutable {
    std::lock_guard lock(shared->mutex);
    if (shared->poisoned) return;
    try {
      body(desktop, shared->inner);
    } catch (const std::exception& e) {
      shared->poisoned = true;
      log::error(kLogTarget, "overlay task failed, overlays stopped: {}", e.what());
    } catch (...) {
      shared->poisoned = true;
      log::error(kLogTarget, "overlay task failed, overlays stopped: unknown error");
    }
  });
}

void DesktopOverlayDriver::raise_app_windows(std::int32_t pid, std::vector<std::uint32_t> wids) {
  // Checked on the calling thread, before posting: without the permission no task is queued at
  // all.
  if (!desktop_.accessibility().is_process_trusted()) {
    log::warn(kLogTarget, "raise_app_windows: skipped (no Accessibility permission)");
    return;
  }
  // Goes through on_main although it needs no overlay state: the raise keeps its place among the
  // other operations.
  on_main([raise = raise_windows_, pid, wids = std::move(wids)](Desktop&, OverlayInner&) {
    const std::size_t n = raise(pid, wids);
    log::info(kLogTarget, "raise_app_windows: pid={} ids=[{}] raised={}", pid, fmt::join(wids, ", "), n);
  });
}

void DesktopOverlayDriver::reconcile_displays(std::vector<core::displays::DisplaySettings> displays) {
  on_main([displays = std::move(displays)](Desktop& desktop, OverlayInner& inner) {
    reconcile_pairs(desktop, inner, displays);
  });
}

void DesktopOverlayDriver::hide_all(bool animate) {
  on_main([animate](Desktop&, OverlayInner& inner) { hide_pairs(inner, animate); });
}

void DesktopOverlayDriver::reassert() {
  on_main([](Desktop& desktop, OverlayInner& inner) { reassert_z_order(desktop, inner); });
}

void DesktopOverlayDriver::retarget(std::optional<core::engine::HighlightTarget> target, bool animate) {
  on_main([target = std::move(target), animate](Desktop& desktop, OverlayInner& inner) {
    retarget_pairs(desktop, inner, target, animate);
  });
}

void DesktopOverlayDriver::set_intensity(std::uint8_t intensity) {
  on_main([intensity](Desktop&, OverlayInner& inner) { set_pairs_intensity(inner, intensity); });
}

void DesktopOverlayDriver::set_animation_duration(double seconds) {
  // Only stores the value; tasks that run after this one find the new duration.
  on_main([seconds](Desktop&, OverlayInner& inner) { inner.fade_secs = seconds; });
}

void DesktopOverlayDriver::inspect(std::function<void(const OverlayInner&)> reader) {
  on_main([reader = std::move(reader)](Desktop&, OverlayInner& inner) { reader(inner); });
}

}  // namespace tessmar::platform::overlay
