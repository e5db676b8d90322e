#include "platform/focus/poll_thread.hpp"

#include <chrono>
#include <exception>
#include <system_error>
#include <thread>

#include "log/log.hpp"
#include "platform/focus/fullscreen_log.hpp"
#include "platform/focus/log_target.hpp"
#include "platform/focus/snapshot.hpp"
#include "threads/named_thread.hpp"

namespace tessmar::platform::focus {

namespace {

// With a backend that announces changes, the thread sleeps until one comes
// (the period still spaces the snapshots of a burst of changes, but not
// those of the focus moving); a change that arrives during a snapshot is
// seen by the next wait.
bool wait_for_change(WindowServer& server, const ThreadControl& control) {
  while (!control.stop_requested()) {
    if (server.wait_for_change(kQuietRecheck)) return !control.stop_requested();
  }
  return false;
}

void poll_loop(const FocusSources& sources, const FocusSender& sender, const SharedDisplays& displays,
               std::chrono::milliseconds period, ThreadControl& control) {
  WindowServer& server = sources.desktop().window_server();
  const bool announced = server.announces_changes();
  if (announced) control.set_stop_hook([&server] { server.interrupt_waits(); });
  while (!control.stop_requested()) {
    const auto list = displays.copy();
    bool sent = false;
    {
      // The snapshot's log line is written once the snapshot is on its way.
      LaterFullscreenNote note;
      sent = sender(snapshot_focus_timed(sources, list, std::nullopt));
    }
    if (!sent) break;
    if (announced) {
      // The period spaces the snapshots of other changes; a move of the
      // frontmost window is followed at once (a stop ends the wait too).
      const auto until = std::chrono::steady_clock::now() + period;
      if (server.wait_for_focus_change(period)) continue;
      // What is left of the period, where the backend does not tell of
      // focus changes alone.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() > 0 && control.wait_for_stop(left)) break;
      if (!wait_for_change(server, control)) break;
      continue;
    }
    if (control.wait_for_stop(period)) break;
  }
  control.set_stop_hook({});
}

}  // namespace

std::shared_ptr<ThreadControl> start_polling(std::shared_ptr<const FocusSources> sources, FocusSender sender,
                                             std::shared_ptr<const SharedDisplays> displays,
                                             std::chrono::milliseconds period) {
  return spawn_detached(kPollThreadName, "focus polling",
                        [sources = std::move(sources), sender = std::move(sender), displays = std::move(displays),
                         period](ThreadControl& control) mutable {
                          poll_loop(*sources, sender, *displays, period, control);
                        });
}

}  // namespace tessmar::platform::focus
