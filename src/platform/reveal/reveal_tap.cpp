/*
 * Runs the modifier tap on a detached thread and turns its events into reveal commands. Starting
 * it builds a context shared by the thread and the tap callback, and hands back the pressed flag
 * with a future for the thread's end. The thread creates the tap, publishes it in the context,
 * adds it to its run loop, enables it and then blocks in that loop. The callback compares each
 * flags change with the pressed flag and sends only differences.
 */
#include "platform/reveal/reveal_tap.hpp"

#include <exception>
#include <string>
#include <system_error>
#include <thread>

#include "infra/panic/crash_hook.hpp"
#include "log/log.hpp"
#include "platform/reveal/combination.hpp"
#include "threads/named_thread.hpp"

namespace tessmar::platform::reveal {

namespace {

using engine_channel::PlatformMsg;

void send_reveal(const TapContext& ctx, bool pressed) {
  (void)ctx.sender.send(PlatformMsg{PlatformMsg::Cmd{commands::UserCmd::temp_reveal(pressed)}});
}

void run_tap_thread(Desktop& desktop, const std::shared_ptr<TapContext>& ctx) {
  auto tap = desktop.event_taps().create_flags_changed_tap(
      [ctx](std::uint32_t type, std::uint64_t flags) { on_tap_event(*ctx, type, flags); });
  if (!tap) {
    log::warn(kLogTarget,
              "reveal modifier tap unavailable (Input Monitoring permission?); Fn preset inert, Custom binding still "
              "works");
    return;
  }
  EventTap& t = **tap;
  // Published before the tap is enabled, so that a callback reporting a disabled tap finds the
  // pointer.
  ctx->tap.store(&t);
  if (!t.add_to_current_run_loop()) {
    ctx->tap.store(nullptr);
    log::error(kLogTarget, "reveal tap runloop source");
    return;
  }
  t.set_enabled(true);
  log::info(kLogTarget, "reveal modifier tap started (flagsChanged, listen-only)");
  desktop.run_loops().run_current();
  // The context is shared and can outlive this function, so it must not keep a pointer to a tap
  // held by a local.
  ctx->tap.store(nullptr);
}

}  // namespace

void on_tap_event(TapContext& ctx, std::uint32_t type, std::uint64_t flags) noexcept {
  try {
    if (type == kEventTypeTapDisabledByTimeout || type == kEventTypeTapDisabledByUserInput) {
      if (EventTap* tap = ctx.tap.load()) tap->set_enabled(true);
      log::warn(kLogTarget, "reveal tap re-enabled after system disable ({}); resync pressed state",
                type == kEventTypeTapDisabledByTimeout ? "TapDisabledByTimeout" : "TapDisabledByUserInput");
      // A release may have gone unseen while the tap was off, so the keys are taken as released.
      // If they are still held, the next flags change finds a difference and reports the press
      // again.
      ctx.pressed->store(false);
      send_reveal(ctx, false);
      return;
    }
    const bool pressed = combination_held(ctx.mode->copy(), flags);
    // In mode "Fn", adding Shift while Fn is held leaves the answer true, so nothing is sent.
    if (pressed != ctx.pressed->load()) {
      ctx.pressed->store(pressed);
      send_reveal(ctx, pressed);
    }
  } catch (const std::exception& e) {
    log::error(kLogTarget, "reveal tap callback failed: {}", e.what());
  } catch (...) {
    log::error(kLogTarget, "reveal tap callback failed");
  }
}

Result<TapStart> start(Desktop& desktop, engine_channel::MsgSender sender, std::shared_ptr<const SharedMode> mode) {
  auto ctx = std::make_shared<TapContext>(std::move(sender), std::move(mode), make_pressed_flag());
  std::promise<void> ended;
  // The future has to be taken here, before the promise moves into the thread's lambda.
  TapStart out{ctx->pressed, ended.get_future().share()};
  try {
    threads::start_named(kTapThreadName, [&desktop, ctx, ended = std::move(ended)]() mutable {
      try {
        run_tap_thread(desktop, ctx);
      } catch (const std::exception& e) {
        infra::panic::record_caught_exception();
        log::error(kLogTarget, "reveal tap thread failed: {}", e.what());
      } catch (...) {
        infra::panic::record_caught_exception();
        log::error(kLogTarget, "reveal tap thread failed");
      }
      // Placed after the handlers, so the future also becomes ready when the tap thread ended with
      // an exception.
      ended.set_value();
    }).detach();
  } catch (const std::system_error&) {
    return fail("spawn reveal tap thread");
  }
  return out;
}

}  // namespace tessmar::platform::reveal
