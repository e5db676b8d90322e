/*
 * Wires the desktop's sources of events to one engine thread and can later stop the threads
 * involved. start builds everything on the caller's thread, then moves the engine, wrapped in its
 * loop, to the engine thread; from there on other threads reach it through messages sent with
 * copies of one sender, and read its state from a shared copy. PlatformThreads is shared by the
 * starter, the engine thread and whoever stops them, so its mutex guards the lists of threads. The
 * channel is registered first and each thread as it starts, so stop can also end a start that
 * failed halfway.
 */
#include "platform/start/platform_start.hpp"

#include <exception>
#include <system_error>
#include <thread>

#include "core/engine/dim_engine.hpp"
#include "log/log.hpp"
#include "platform/displays/current_displays.hpp"
#include "platform/displays/workspace_observer.hpp"
#include "platform/focus/engine_sender.hpp"
#include "platform/focus/focus_sources.hpp"
#include "platform/focus/snapshot.hpp"
#include "platform/focus/window_list.hpp"
#include "platform/overlay/desktop_overlay_driver.hpp"
#include "platform/reveal/reveal_tap.hpp"
#include "platform/reveal/shared_mode.hpp"
#include "platform/shared_displays.hpp"
#include "platform/start/engine_loop.hpp"
#include "threads/named_thread.hpp"

namespace tessmar::platform::start {

namespace {

using engine_channel::MsgSender;
using engine_channel::PlatformMsg;

// A function-local static, made on first use and kept until the program exits, so the reference
// stays valid for the engine after start has returned.
const core::clock::Clock& system_clock() {
  static const core::clock::SystemClock clock;
  return clock;
}

}  // namespace

// The lists are copied under the lock and waited on without it. The engine thread may be in
// add_focus_thread at that moment; if stop held the mutex while waiting, that thread could not
// finish and the wait would run out.
bool PlatformThreads::stop(std::chrono::milliseconds timeout) {
  std::vector<std::shared_ptr<focus::ThreadControl>> focus_threads;
  std::vector<std::shared_future<void>> ends;
  {
    std::lock_guard lock(mutex_);
    if (channel_) channel_->close();
    focus_threads = focus_threads_;
    ends = ends_;
  }
  // Every thread is asked before the first wait, so they wind down side by side and not one after
  // another.
  for (auto& c : focus_threads) c->request_stop();
  // One deadline covers all the waits, so the timeout bounds the whole call and not each thread.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool all = true;
  for (auto& c : focus_threads) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // With a timeout of 500 ms and 300 ms spent on the first thread, the second gets 200 ms. Past
    // the deadline the remainder is negative and becomes 0, a mere look. The wait stands left of
    // && all, so it is still made after an earlier thread has failed to end.
    all = c->wait_ended(std::max(left, std::chrono::milliseconds(0))) && all;
  }
  for (auto& e : ends) all = e.wait_until(deadline) == std::future_status::ready && all;
  // The engine thread may have started a late focus thread before it ended.
  {
    std::lock_guard lock(mutex_);
    // Controls are only ever appended, so a different size means that a thread was added after the
    // first copy. The wait for the engine thread comes before this look, since that is the thread
    // that adds late ones.
    if (focus_threads_.size() != focus_threads.size()) focus_threads = focus_threads_;
  }
  for (auto& c : focus_threads) {
    c->request_stop();
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    all = c->wait_ended(std::max(left, std::chrono::milliseconds(0))) && all;
  }
  return all;
}

std::size_t PlatformThreads::focus_thread_count() const {
  std::lock_guard lock(mutex_);
  return focus_threads_.size();
}

void PlatformThreads::set_channel(MsgSender sender) {
  std::lock_guard lock(mutex_);
  channel_.emplace(std::move(sender));
}

void PlatformThreads::add_focus_thread(std::shared_ptr<focus::ThreadControl> control) {
  std::lock_guard lock(mutex_);
  focus_threads_.push_back(std::move(control));
}

void PlatformThreads::add_thread_end(std::shared_future<void> ended) {
  std::lock_guard lock(mutex_);
  ends_.push_back(std::move(ended));
}

namespace {

// The engine over the configuration, with the accessibility flag and the
// displays it starts with; its overlay driver from the options.
Result<std::unique_ptr<core::engine::DimEngine>> make_engine(Desktop& desktop, core::config::AppConfig cfg,
                                                             const StartOptions& options,
                                                             const core::clock::Clock& clock,
                                                             const std::vector<core::displays::DisplayInfo>& screens) {
  std::unique_ptr<core::engine::OverlayDriver> driver =
      options.make_driver ? options.make_driver() : std::make_unique<overlay::DesktopOverlayDriver>(desktop);
  if (!driver) return fail("no overlay driver");
  auto engine = std::make_unique<core::engine::DimEngine>(std::move(cfg), std::move(driver), clock);
  // The trust flag and the displays are set before start copies the first state, so the handle
  // reports both from its first use.
  engine->set_ax_trusted(desktop.accessibility().is_process_trusted());
  engine->on_displays_changed(screens);
  return engine;
}

// What the engine loop asks of the platform: the trust flag, focus
// snapshots, and the late start of the accessibility thread.
EngineLoopHooks engine_loop_hooks(Accessibility& ax, std::shared_ptr<focus::FocusSources> sources,
                                  std::shared_ptr<SharedDisplays> shared_displays,
                                  std::shared_ptr<PlatformThreads> threads, std::chrono::milliseconds slice) {
  EngineLoopHooks hooks;
  // Holds a reference into the desktop and is called on the engine thread, which is why the
  // desktop must outlive that thread.
  hooks.is_trusted = [&ax] { return ax.is_process_trusted(); };
  hooks.snapshot = [sources](const std::vector<core::displays::DisplayInfo>& list) {
    return focus::snapshot_focus_timed(*sources, list, std::nullopt);
  };
  // The results are thrown away: the point is that the window server has been asked once before
  // the first message is handled.
  hooks.warm_up = [sources] {
    WindowServer& server = sources->desktop().window_server();
    (void)server.frontmost_pid();
    (void)focus::on_screen_windows(server);
  };
  // This hook takes sources by move, so it has to be set after the two that copy it. The control
  // it registers lets stop reach the late thread as well.
  hooks.start_ax = [sources = std::move(sources), shared_displays = std::move(shared_displays),
                    threads = std::move(threads), slice](MsgSender s) {
    threads->add_focus_thread(
        focus::start_ax(sources, focus::engine_focus_sender(std::move(s)), shared_displays, slice));
  };
  return hooks;
}

// The engine thread: runs the loop until the channel closes; the engine and
// everything it owns go with the thread.
Result<void> spawn_engine_thread(std::unique_ptr<EngineLoop> loop, engine_channel::MsgReceiver receiver,
                                 std::shared_ptr<engine_channel::EngineThreadMark> mark, PlatformThreads& threads) {
  std::promise<void> engine_ended;
  // The future is taken before the promise moves into the thread's function. Should the thread
  // fail to start, the promise is destroyed with that function; the future then counts as ready
  // and stop does not wait for a thread that never ran.
  threads.add_thread_end(engine_ended.get_future().share());
  try {
    threads::start_named(kEngineThreadName, [loop = std::move(loop), receiver = std::move(receiver),
                                             mark = std::move(mark), ended = std::move(engine_ended)]() mutable {
      loop->run(receiver, mark.get());
      // Requests still queued are dropped, so their requesters stop waiting.
      try {
        // The engine is destroyed on its own thread and before the end is reported, so a caller
        // that has seen the future ready can take the desktop down.
        loop.reset();
        auto gone = std::move(receiver);
      } catch (...) {
        log::error(kLogTarget, "engine thread failed while ending");
      }
      // Reached even when the cleanup throws, because the catch above swallows the exception;
      // otherwise the waiters would learn nothing until the promise was destroyed.
      ended.set_value();
    }).detach();
  } catch (const std::system_error&) {
    return fail("spawn engine thread");
  }
  return {};
}

// The polling thread always; the accessibility thread when the process is trusted.
void start_focus_threads(Accessibility& ax, const std::shared_ptr<focus::FocusSources>& sources,
                         const MsgSender& sender, const std::shared_ptr<SharedDisplays>& shared_displays,
                         const StartOptions& options, PlatformThreads& threads) {
  threads.add_focus_thread(
      focus::start_polling(sources, focus::engine_focus_sender(sender), shared_displays, options.poll_period));
  if (ax.is_process_trusted()) {
    threads.add_focus_thread(
        focus::start_ax(sources, focus::engine_focus_sender(sender), shared_displays, options.ax_run_slice));
  } else {
    log::warn(kLogTarget, "Accessibility permission not granted; using CGWindowList polling fallback (~150ms latency)");
  }
}

// The modifier tap for reveal, and the workspace observer that hears of
// display and space changes.
Result<void> start_observers(Desktop& desktop, const MsgSender& sender, std::shared_ptr<reveal::SharedMode> mode,
                             const std::shared_ptr<SharedDisplays>& shared_displays, PlatformThreads& threads) {
  // The tap comes first because the observers need its pressed flag. Its end is registered before
  // they are set up, so it is known to stop even if they fail.
  auto tap = reveal::start(desktop, sender, std::move(mode));
  if (!tap) return fail(std::move(tap.error()));
  threads.add_thread_end(tap->ended);
  return displays::start_observers(desktop, sender, shared_displays, tap->pressed);
}

}  // namespace

Result<Started> start(Desktop& desktop, AppHandle& app, core::config::AppConfig cfg, StartOptions options) {
  const core::clock::Clock& clock = options.clock ? *options.clock : system_clock();
  auto threads = options.threads ? options.threads : std::make_shared<PlatformThreads>();
  Accessibility& ax = desktop.accessibility();

  auto [sender, receiver] = engine_channel::make_msg_channel();
  threads->set_channel(sender);

  auto screens = displays::current_displays(desktop);
  log::info(kLogTarget, "engine start: {} display(s) {}, profiles={}", screens.size(),
            displays::describe_displays(screens, true), cfg.profiles.size());
  auto shared_displays = make_shared_displays(screens);
  // The mode, like the profile count in the log line, is read before cfg is moved into the engine
  // below.
  auto mode = reveal::shared_mode(cfg.general.reveal_mode());

  auto engine = make_engine(desktop, std::move(cfg), options, clock, screens);
  if (!engine) return fail(std::move(engine.error()));
  // Must be copied before the engine is moved into the loop; afterwards this thread may no longer
  // touch it.
  auto state = engine_channel::make_shared_engine_state((*engine)->state());
  auto mark = std::make_shared<engine_channel::EngineThreadMark>();

  auto sources = std::make_shared<focus::FocusSources>(desktop);
  auto hooks = engine_loop_hooks(ax, sources, shared_displays, threads, options.ax_run_slice);
  hooks.after_first_focus = std::move(options.after_first_focus);
  auto loop = std::make_unique<EngineLoop>(std::move(*engine), sender, app, shared_displays, mode, state,
                                           ax.is_process_trusted(), std::move(hooks));
  if (auto r = spawn_engine_thread(std::move(loop), std::move(receiver), mark, *threads); !r) return fail(r.error());

  start_focus_threads(ax, sources, sender, shared_displays, options, *threads);
  // By now the engine, focus and tap threads may be running. On failure they are not stopped here:
  // that is left to the holder of the PlatformThreads.
  if (auto r = start_observers(desktop, sender, mode, shared_displays, *threads); !r) return fail(std::move(r.error()));

  return Started{engine_channel::EngineHandle(std::move(sender), state, mark, options.reply_timeout), threads};
}

}  // namespace tessmar::platform::start
