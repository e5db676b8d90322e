/*
 * Runs a body on a detached thread and shares one control object between that thread and its
 * starter. Stop and end are two flags under one mutex and one condition variable, and neither flag
 * is ever reset.
 */
#include "platform/focus/thread_control.hpp"

#include <exception>
#include <string>
#include <system_error>
#include <thread>

#include "infra/panic/crash_hook.hpp"
#include "log/log.hpp"
#include "platform/focus/log_target.hpp"
#include "threads/named_thread.hpp"

namespace tessmar::platform::focus {

void ThreadControl::request_stop() {
  std::function<void()> hook;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    // Taken under the lock that sets the flag, so a hook being set at the same moment is either
    // found here or sees stop_ and is run by set_stop_hook.
    hook = std::move(stop_hook_);
  }
  changed_.notify_all();
  if (hook) hook();
}

void ThreadControl::set_stop_hook(std::function<void()> hook) {
  {
    std::lock_guard lock(mutex_);
    if (!stop_) {
      stop_hook_ = std::move(hook);
      return;
    }
  }
  // Already stopped: the hook runs at once, outside the lock.
  if (hook) hook();
}

bool ThreadControl::stop_requested() const {
  std::lock_guard lock(mutex_);
  return stop_;
}

bool ThreadControl::wait_for_stop(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The flag is tested before sleeping, so an earlier request answers at once; a wake caused by
  // mark_ended does not count as a stop.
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

std::shared_ptr<ThreadControl> spawn_detached(const char* name, std::string_view what,
                                              std::function<void(ThreadControl&)> body) {
  auto control = std::make_shared<ThreadControl>();
  try {
    threads::start_named(name, [what = std::string(what), body = std::move(body), control]() mutable {
      try {
        // The local's scope ends before mark_ended, and the captures go with it.
        auto own = std::move(body);
        own(*control);
      } catch (const std::exception& e) {
        infra::panic::record_caught_exception();
        log::error(kLogTarget, "{} stopped: {}", what, e.what());
      } catch (...) {
        infra::panic::record_caught_exception();
        log::error(kLogTarget, "{} stopped: unknown error", what);
      }
      control->mark_ended();
    }).detach();
  } catch (const std::system_error&) {
    // No thread will do this, and wait_ended would otherwise use up its whole timeout.
    control->mark_ended();
  }
  return control;
}

}  // namespace tessmar::platform::focus
