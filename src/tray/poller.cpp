#include "tray/poller.hpp"

#include <thread>

#include "threads/named_thread.hpp"
#include "tray/sync.hpp"

namespace tessmar::tray {

TrayPoller::TrayPoller(PublishedState published, TraySignature first, TrayItemsHolder items, platform::MainLoop& loop)
    : published_(std::move(published)),
      last_(std::move(first)),
      items_(std::move(items)),
      app_(items_->items.app),
      loop_(loop) {}

bool TrayPoller::poll_once() {
  const bool forced = app_->refresh_requested.exchange(false);
  // The generation is read before the copy: a state published in between
  // is in the copy or moves the generation on for the next poll.
  const std::uint64_t generation = published_.generation();
  if (generation == seen_ && !forced) return false;
  seen_ = generation;
  auto state = published_.copy();
  ++copies_;
  auto signature = TraySignature::of(state);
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
