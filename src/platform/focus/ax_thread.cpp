#include "platform/focus/ax_thread.hpp"

#include <array>
#include <chrono>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>

#include "log/log.hpp"
#include "platform/focus/log_target.hpp"
#include "platform/focus/snapshot.hpp"
#include "platform/focus/window_list.hpp"
#include "threads/named_thread.hpp"

namespace tessmar::platform::focus {

namespace {

constexpr std::array<std::string_view, 2> kNotifications = {kAxFocusedWindowChangedNotification,
                                                            kAxMainWindowChangedNotification};

// The thread's own state: the observer of the frontmost process and its
// application element, and the last frontmost process handled.
class AxTracker {
 public:
  AxTracker(std::shared_ptr<const AxCtx> ctx, std::chrono::milliseconds run_slice)
      : ctx_(std::move(ctx)),
        desktop_(ctx_->sources->desktop()),
        slice_seconds_(std::chrono::duration<double>(run_slice).count()),
        announced_(desktop_.window_server().announces_changes()) {}

  ~AxTracker() { drop_observer(); }

  void run(ThreadControl& control) {
    // A stop ends a long run-loop pass at once.
    control.set_stop_hook([&loops = desktop_.run_loops(), self = std::this_thread::get_id()] { loops.wake(self); });
    while (!control.stop_requested()) {
      const std::int32_t pid = frontmost_pid(desktop_.window_server());
      if (pid >= 1 && pid != last_pid_) observe(pid);
      if (desktop_.run_loops().run_current_for(slice_seconds()) == RunLoopResult::Finished) break;
    }
    control.set_stop_hook({});
  }

 private:
  // While an observer is in place and the backend announces its changes, the
  // observer's run loop returns as soon as the frontmost process may have
  // changed: the thread need not wake to look.
  double slice_seconds() {
    if (observer_ && announced_) return kAxQuietSlice.count() / 1000.0;
    return slice_seconds_;
  }

  void drop_observer() {
    if (observer_) {
      observer_->remove_from_run_loop();
      observer_.reset();
    }
    element_.reset();
  }

  // The frontmost process changed: the old observer leaves the run loop and
  // is released before the new one is made. A process whose element or
  // observer cannot be made is recorded as handled all the same, so it is
  // tried again only after another process was frontmost.
  void observe(std::int32_t pid) {
    drop_observer();
    last_pid_ = pid;
    Accessibility& ax = desktop_.accessibility();

    auto element = ax.create_application(pid);
    if (!element) {
      log::warn(kLogTarget, "AXUIElementCreateApplication failed for pid {}", pid);
      return;
    }
    std::weak_ptr<const AxCtx> weak = ctx_;
    auto observer = ax.create_observer(pid, [weak](const AxElement& notified, std::string_view notification) {
      if (auto ctx = weak.lock()) ax_callback(ctx.get(), notified, notification);
    });
    if (!observer) {
      log::warn(kLogTarget, "AXObserverCreate failed for pid {}: error {}", pid, observer.error());
      return;
    }
    for (std::string_view notification : kNotifications) {
      const AxError error = (*observer)->add_notification(*element, notification);
      if (error != kAxErrorSuccess) {
        log::warn(kLogTarget, "AXObserverAddNotification({}) failed for pid {}: error {}", notification, pid, error);
      }
    }
    (*observer)->add_to_current_run_loop();
    observer_ = std::move(*observer);
    element_ = std::make_unique<AxElement>(std::move(*element));
  }

  std::shared_ptr<const AxCtx> ctx_;
  Desktop& desktop_;
  double slice_seconds_;
  bool announced_;
  std::unique_ptr<AxObserver> observer_;
  std::unique_ptr<AxElement> element_;
  std::int32_t last_pid_ = -1;
};

}  // namespace

void ax_callback(const AxCtx* ctx, const AxElement& element, std::string_view /*notification*/) {
  if (ctx == nullptr) return;
  try {
    std::optional<std::uint32_t> hint = ctx->sources->desktop().accessibility().window_number(element);
    if (hint == 0u) hint.reset();
    const auto displays = ctx->displays->copy();
    ctx->sender(snapshot_focus_timed(*ctx->sources, displays, hint));
  } catch (const std::exception& e) {
    log::error(kLogTarget, "accessibility notification failed: {}", e.what());
  } catch (...) {
    log::error(kLogTarget, "accessibility notification failed: unknown error");
  }
}

std::shared_ptr<ThreadControl> start_ax(std::shared_ptr<const FocusSources> sources, FocusSender sender,
                                        std::shared_ptr<const SharedDisplays> displays,
                                        std::chrono::milliseconds run_slice) {
  auto ctx = std::make_shared<const AxCtx>(AxCtx{std::move(sources), std::move(sender), std::move(displays)});
  return spawn_detached(kAxThreadName, "accessibility focus thread",
                        [ctx = std::move(ctx), run_slice](ThreadControl& control) mutable {
                          AxTracker tracker(std::move(ctx), run_slice);
                          tracker.run(control);
                        });
}

}  // namespace tessmar::platform::focus
