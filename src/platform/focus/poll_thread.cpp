#include "platform/focus/poll_thread.hpp"

#include <exception>
#include <system_error>
#include <thread>

#include "log/log.hpp"
#include "platform/focus/log_target.hpp"
#include "platform/focus/snapshot.hpp"
#include "platform/thread_name.hpp"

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
  auto control = std::make_shared<ThreadControl>();
  try {
    std::thread([sources = std::move(sources), sender = std::move(sender), displays = std::move(displays), period,
                 control]() mutable {
      set_current_thread_name(kPollThreadName);
      try {
        // Held in this scope so that they are gone once the thread reads as ended.
        auto own_sources = std::move(sources);
        auto own_sender = std::move(sender);
        auto own_displays = std::move(displays);
        poll_loop(*own_sources, own_sender, *own_displays, period, *control);
      } catch (const std::exception& e) {
        log::error(kLogTarget, "focus polling stopped: {}", e.what());
      } catch (...) {
        log::error(kLogTarget, "focus polling stopped: unknown error");
      }
      control->mark_ended();
    }).detach();
  } catch (const std::system_error&) {
    control->mark_ended();
  }
  return control;
}

}  // namespace tessmar::platform::focus
