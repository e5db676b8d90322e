/*
 * Runs an endless sleep-then-send loop on a detached thread, which owns its handle and period
 * because the caller's are gone by then.
 */
#include "app/tick_thread.hpp"

#include <thread>

#include "infra/panic/crash_hook.hpp"
#include "log/log.hpp"
#include "log/targets.hpp"
#include "threads/named_thread.hpp"

namespace tessmar::app {

void start_tick_thread(platform::engine_channel::EngineHandle handle, std::chrono::milliseconds period) {
  threads::start_named("tessmar-tick", [handle = std::move(handle), period] {
    for (;;) {
      std::this_thread::sleep_for(period);
      // An exception that left the thread function would end the process through std::terminate.
      try {
        handle.send(platform::commands::UserCmd::tick());
      } catch (...) {
        infra::panic::record_caught_exception();
        log::error(log::targets::kLib, "tick send failed");
      }
    }
  }).detach();
}

}  // namespace tessmar::app
