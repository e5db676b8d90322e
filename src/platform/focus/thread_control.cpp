#include "platform/focus/thread_control.hpp"

namespace tessmar::platform::focus {

void ThreadControl::request_stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
}

bool ThreadControl::stop_requested() const {
  std::lock_guard lock(mutex_);
  return stop_;
}

bool ThreadControl::wait_for_stop(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return stop_; });
}

void ThreadControl::mark_ended() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
}

bool ThreadControl::ended() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

bool ThreadControl::wait_ended(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return ended_; });
}

}  // namespace tessmar::platform::focus
