#include "platform/x11/session.hpp"

#include "log/log.hpp"

namespace tessmar::platform::x11 {

std::shared_ptr<Connection> Session::thread_connection() {
  const auto id = std::this_thread::get_id();
  {
    std::lock_guard lock(mutex_);
    auto found = connections_.find(id);
    if (found != connections_.end() && !found->second->dead()) {
      found->second->discard_queued_events();
      return found->second;
    }
  }
  auto opened = Connection::open(display_name_);
  std::lock_guard lock(mutex_);
  if (!opened) {
    if (!open_failure_logged_) {
      log::warn("tessmar_lib::platform::x11", "{}", opened.error());
      open_failure_logged_ = true;
    }
    connections_.erase(id);
    return nullptr;
  }
  open_failure_logged_ = false;
  std::shared_ptr<Connection> connection = std::move(*opened);
  connections_[id] = connection;
  return connection;
}

void Session::add_overlay(Window window) {
  std::lock_guard lock(mutex_);
  overlays_.insert(window);
}

void Session::remove_overlay(Window window) {
  std::lock_guard lock(mutex_);
  overlays_.erase(window);
}

std::unordered_set<Window> Session::overlays() const {
  std::lock_guard lock(mutex_);
  return overlays_;
}

}  // namespace tessmar::platform::x11
