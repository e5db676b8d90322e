#include "platform/focus/poll_thread.hpp"

#include <exception>
#include <system_error>
#include <thread>

#include "log/log.hpp"
#include "platform/focus/log_target.hpp"
#include "platform/focus/snapshot.hpp"
#include "threads/named_thread.hpp"

namespace tessmar::platform::focus {

namespace {

void poll_loop(const FocusSources& sources, const FocusSender& sender, const SharedDisplays& displays,
               std::chrono::milliseconds period, const ThreadControl& control) {
  while (!control.stop_requested()) {
    const auto list = displays.copy();
    if (!sender(snapshot_focus_timed(sources, list, std::nullopt))) return;
    if (control.wait_for_stop(period)) return;
  }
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
