#pragma once
// The platform start: builds the engine channel, the shared state, the
// overlay driver and the engine, starts the engine thread "tessmar-engine",
// the focus threads, the hold-to-reveal tap and the workspace observer, and
// returns the engine handle. Called once, on the main thread, by the
// application's set-up step with the loaded settings.

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "core/clock/clock.hpp"
#include "core/config/app_config.hpp"
#include "core/engine/overlay_driver.hpp"
#include "platform/app_handle.hpp"
#include "platform/desktop.hpp"
#include "platform/engine_channel/engine_handle.hpp"
#include "platform/focus/ax_thread.hpp"
#include "platform/focus/poll_thread.hpp"
#include "platform/focus/thread_control.hpp"
#include "result.hpp"

namespace tessmar::platform::start {

inline constexpr char kEngineThreadName[] = "tessmar-engine";

class PlatformThreads;

struct StartOptions {
  // Where the engine reads the time; null: the system clock.
  const core::clock::Clock* clock = nullptr;
  // Makes the overlay driver the engine drives; none: the desktop's overlay
  // windows (overlay::DesktopOverlayDriver).
  std::function<std::unique_ptr<core::engine::OverlayDriver>()> make_driver;
  std::chrono::milliseconds reply_timeout = engine_channel::kReplyTimeout;
  std::chrono::milliseconds poll_period = focus::kPollPeriod;
  std::chrono::milliseconds ax_run_slice = focus::kAxRunSlice;
  // Where the started threads are registered; none: a fresh set. A caller
  // that passes its own keeps a hold of them also when the start fails.
  std::shared_ptr<PlatformThreads> threads;
  // Run once on the engine thread after it handled its first focus snapshot
  // (its first target is then on its way to the screen); must only hand
  // work on.
  std::function<void()> after_first_focus;
};

// The long-lived threads of the platform. The program never stops them;
// tests do, to tear the desktop down in order.
class PlatformThreads {
 public:
  // Closes the engine channel (the engine thread ends after its current
  // message, the polling thread after its next send), asks the focus threads
  // to end and waits up to `timeout` for every thread. The modifier-tap
  // thread ends only when the desktop's run loops finish (the simulated
  // desktop's shutdown). True when all have ended.
  bool stop(std::chrono::milliseconds timeout);

  // Focus-thread controls, the late accessibility thread's included.
  std::size_t focus_thread_count() const;

  // Used by the start and the engine thread.
  void set_channel(engine_channel::MsgSender sender);
  void add_focus_thread(std::shared_ptr<focus::ThreadControl> control);
  void add_thread_end(std::shared_future<void> ended);

 private:
  mutable std::mutex mutex_;
  std::optional<engine_channel::MsgSender> channel_;
  std::vector<std::shared_ptr<focus::ThreadControl>> focus_threads_;
  std::vector<std::shared_future<void>> ends_;
};

struct Started {
  engine_channel::EngineHandle handle;
  std::shared_ptr<PlatformThreads> threads;
};

// In this order: the channel; the displays (current_displays); the line
// "engine start: {n} display(s) {list}, profiles={count}"; the shared display
// list; the shared reveal mode; the overlay driver; the engine; its
// accessibility flag from the trust check; the displays handed to the
// engine; the first published state; the engine thread; the polling thread;
// the accessibility thread when trusted (else the warning "Accessibility
// permission not granted; using CGWindowList polling fallback (~150ms
// latency)", and the engine thread starts it on the first activation after
// access was granted); the modifier tap; the workspace observer.
//
// Fails, and start-up stops, with "spawn engine thread", "spawn reveal tap
// thread", "no overlay driver" (the factory made none), or the desktop's error when the workspace
// observer cannot be registered. The desktop, the app and the clock must
// outlive every thread.
Result<Started> start(Desktop& desktop, AppHandle& app, core::config::AppConfig cfg, StartOptions options = {});

}  // namespace tessmar::platform::start
