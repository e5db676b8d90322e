#include "tray/poller.hpp"

#include <thread>

#include "threads/named_thread.hpp"
#include "tray/sync.hpp"

namespace tessmar::tray {

TrayPoller::TrayPoller(std::function<core::engine::EngineState()> read_state, TraySignature first,
                       TrayItemsHolder items, platform::MainLoop& loop)
    : read_state_(std::move(read_state)),
      last_(std::move(first)),
      items_(std::move(items)),
      app_(items_->items.app),
      loop_(loop) {}

bool TrayPoller::poll_once() {
  auto state = read_state_();
  auto signature = TraySignature::of(state);
  const bool forced = app_->refresh_requested.exchange(false);
  if (signature == last_ && !forced) return false;
  last_ = std::move(signature);
  loop_.post([items = items_, state = std::move(state)] { sync(items, state); });
  return true;
}

void start_tray_poller(TrayPoller poller, std::chrono::milliseconds period) {
  threads::start_named("tessmar-tray", [poller = std::move(poller), period]() mutable {
    for (;;) {
      std::this_thread::sleep_for(period);
      poller.poll_once();
    }
  }).detach();
}

}  // namespace tessmar::tray
