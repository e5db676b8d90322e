#include "platform/x11/run_loops.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tessmar::platform::x11 {

X11RunLoops::X11RunLoops() : wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

X11RunLoops::~X11RunLoops() {
  if (wake_fd_ >= 0) close(wake_fd_);
}

std::vector<std::shared_ptr<EventSource>> X11RunLoops::current_sources() const {
  std::lock_guard lock(mutex_);
  auto found = sources_.find(std::this_thread::get_id());
  if (found == sources_.end()) return {};
  return found->second;
}

RunLoopResult X11RunLoops::run_current_for(double seconds) {
  using Clock = std::chrono::steady_clock;
  const auto deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(seconds, 0.0)));
  bool waited_once = false;
  for (;;) {
    if (is_shut_down()) return RunLoopResult::Finished;
    // Sources are looked at again on every pass: a callback may add or remove some.
    auto sources = current_sources();
    int handled = 0;
    for (auto& source : sources) handled += source->dispatch();
    if (handled > 0) return RunLoopResult::HandledSource;
    const auto left = deadline - Clock::now();
    if (waited_once && left <= Clock::duration::zero()) return RunLoopResult::TimedOut;
    std::vector<pollfd> fds;
    for (auto& source : sources) {
      if (int fd = source->fd(); fd >= 0) fds.push_back({fd, POLLIN, 0});
    }
    if (wake_fd_ >= 0) fds.push_back({wake_fd_, POLLIN, 0});
    const auto left_ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(left, Clock::duration::zero()));
    // A whole second at most per wait, so that sources added meanwhile are seen.
    const int timeout = static_cast<int>(std::min<std::int64_t>(left_ms.count(), 1000));
    ::poll(fds.data(), fds.size(), timeout);
    waited_once = true;
  }
}

void X11RunLoops::run_current() {
  while (run_current_for(1.0) != RunLoopResult::Finished) {
  }
}

void X11RunLoops::add_source(std::shared_ptr<EventSource> source) {
  std::lock_guard lock(mutex_);
  sources_[std::this_thread::get_id()].push_back(std::move(source));
}

void X11RunLoops::remove_source(const EventSource* source) {
  std::lock_guard lock(mutex_);
  for (auto it = sources_.begin(); it != sources_.end();) {
    auto& list = it->second;
    std::erase_if(list, [&](const std::shared_ptr<EventSource>& s) { return s.get() == source; });
    it = list.empty() ? sources_.erase(it) : std::next(it);
  }
}

void X11RunLoops::shutdown() {
  shut_down_.store(true);
  if (wake_fd_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wake_fd_, &one, sizeof one);
  }
}

}  // namespace tessmar::platform::x11
