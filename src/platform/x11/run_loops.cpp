/*
 * Runs one event loop per thread over a shared table keyed by thread id, with one mutex guarding
 * the table, the wake descriptors and the woken set. Each pass dispatches the thread's sources,
 * then polls their descriptors together with two eventfds: one shared by all loops for shutdown,
 * one of the thread's own. Other threads reach a waiting loop only through those eventfds, so
 * state is changed first and the descriptor written after.
 */
#include "platform/x11/run_loops.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

namespace tessmar::platform::x11 {
namespace {
constexpr std::int64_t kLongestWaitMs = 60000;
}  // namespace

X11RunLoops::X11RunLoops() : wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

X11RunLoops::~X11RunLoops() {
  if (wake_fd_ >= 0) close(wake_fd_);
  for (const auto& [thread, fd] : thread_wakes_) close(fd);
}

bool X11RunLoops::take_woken() {
  std::lock_guard lock(mutex_);
  return woken_.erase(std::this_thread::get_id()) > 0;
}

void X11RunLoops::wake(std::thread::id thread) {
  std::lock_guard lock(mutex_);
  woken_.insert(thread);
  // Whichever of wake() and thread_wake_fd() comes first creates the descriptor, so a wake sent
  // before the thread's first wait is kept. A failed creation stays -1 and is not tried again.
  auto [it, added] = thread_wakes_.try_emplace(thread, -1);
  if (added) it->second = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (it->second >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(it->second, &one, sizeof one);
  }
}

int X11RunLoops::thread_wake_fd() {
  std::lock_guard lock(mutex_);
  auto [it, added] = thread_wakes_.try_emplace(std::this_thread::get_id(), -1);
  if (added) it->second = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return it->second;
}

// Returns a copy so that dispatch() runs without the mutex, which is not recursive: a callback may
// call add_source or remove_source. The copied pointers also keep a removed source alive until the
// pass ends.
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
    // The deadline counts only after one poll, so run_current_for(0) still polls once with timeout
    // 0 and dispatches what that found.
    if (waited_once && left <= Clock::duration::zero()) return RunLoopResult::TimedOut;
    if (take_woken()) return RunLoopResult::TimedOut;
    std::vector<pollfd> fds;
    for (auto& source : sources) {
      if (int fd = source->fd(); fd >= 0) fds.push_back({fd, POLLIN, 0});
    }
    if (wake_fd_ >= 0) fds.push_back({wake_fd_, POLLIN, 0});
    auto wait = std::max(left, Clock::duration::zero());
    for (auto& source : sources) {
      if (const auto due = source->due()) wait = std::min(wait, std::max(*due - Clock::now(), Clock::duration::zero()));
    }
    // Rounded up: 0.4 ms cut to 0 would make the loop spin until the deadline.
    const auto left_ms = std::chrono::ceil<std::chrono::milliseconds>(wait);
    // Sources are added by their own thread, so none comes while this one
    // waits; one taken off by another thread wakes it.
    const int own_wake = thread_wake_fd();
    if (own_wake >= 0) fds.push_back({own_wake, POLLIN, 0});
    const int timeout = static_cast<int>(std::min<std::int64_t>(left_ms.count(), kLongestWaitMs));
    ::poll(fds.data(), fds.size(), timeout);
    if (own_wake >= 0) {
      std::uint64_t count = 0;
      // Resets the counter to zero, or poll would return at once on each later pass.
      [[maybe_unused]] auto read = ::read(own_wake, &count, sizeof count);
    }
    waited_once = true;
  }
}

void X11RunLoops::run_current() {
  while (run_current_for(kLongestWaitMs / 1000.0) != RunLoopResult::Finished) {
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
    const auto removed = std::erase_if(list, [&](const std::shared_ptr<EventSource>& s) { return s.get() == source; });
    if (removed > 0 && it->first != std::this_thread::get_id()) {
      if (auto wake = thread_wakes_.find(it->first); wake != thread_wakes_.end() && wake->second >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(wake->second, &one, sizeof one);
      }
    }
    it = list.empty() ? sources_.erase(it) : std::next(it);
  }
}

void X11RunLoops::shutdown() {
  // Set before the write, so a loop woken by it sees the flag. Nothing reads wake_fd_, which
  // therefore stays readable and wakes every loop.
  shut_down_.store(true);
  if (wake_fd_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wake_fd_, &one, sizeof one);
  }
}

}  // namespace tessmar::platform::x11
