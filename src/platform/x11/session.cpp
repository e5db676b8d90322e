#include "platform/x11/session.hpp"

#include <algorithm>
#include <vector>

#include "log/log.hpp"
#include "log/targets.hpp"

namespace tessmar::platform::x11 {

struct SessionRegistry {
  std::mutex mutex;
  std::unordered_map<std::thread::id, std::shared_ptr<Connection>> connections;
  std::unordered_set<Window> overlays;
  Session::Placement placement;
  bool open_failure_logged = false;
  bool lost = false;
  std::function<void()> lost_handler;
  std::vector<std::unique_ptr<Connection>> spare;  // given back, ready for reuse
};

namespace {
constexpr std::size_t kSpareConnections = 2;
}  // namespace

namespace {

// The sessions the calling thread has a connection of; when the thread ends
// its connections are dropped from them (and closed, unless an overlay still
// holds one).
struct ThreadConnections {
  std::vector<std::weak_ptr<SessionRegistry>> registries;

  void remember(const std::shared_ptr<SessionRegistry>& registry) {
    const bool known = std::any_of(registries.begin(), registries.end(),
                                   [&](const std::weak_ptr<SessionRegistry>& r) { return r.lock() == registry; });
    if (!known) registries.push_back(registry);
  }

  ~ThreadConnections() {
    const auto id = std::this_thread::get_id();
    for (auto& weak : registries) {
      auto registry = weak.lock();
      if (!registry) continue;
      std::shared_ptr<Connection> closing;
      {
        std::lock_guard lock(registry->mutex);
        auto found = registry->connections.find(id);
        if (found == registry->connections.end()) continue;
        closing = std::move(found->second);
        registry->connections.erase(found);
      }
      // Still held (by an overlay): nobody drains its events from now on.
      if (closing.use_count() > 1) closing->forget_windows();
      // Closed here, outside the lock, on the thread that used it.
    }
  }
};

thread_local ThreadConnections thread_connections;

}  // namespace

Session::Session(std::string display_name)
    : display_name_(std::move(display_name)), registry_(std::make_shared<SessionRegistry>()) {}

std::shared_ptr<Connection> Session::thread_connection() {
  const auto id = std::this_thread::get_id();
  {
    std::unique_lock lock(registry_->mutex);
    if (registry_->lost) return nullptr;
    auto found = registry_->connections.find(id);
    if (found != registry_->connections.end()) {
      std::shared_ptr<Connection> connection = found->second;
      lock.unlock();
      if (connection->dead()) {
        report_lost();
        return nullptr;
      }
      // Outside the lock: the events' listeners may ask the session.
      connection->refresh();
      return connection;
    }
  }
  auto opened = Connection::open(display_name_);
  std::lock_guard lock(registry_->mutex);
  if (!opened) {
    if (!registry_->open_failure_logged) {
      log::warn(log::targets::kX11, "{}", opened.error());
      registry_->open_failure_logged = true;
    }
    registry_->connections.erase(id);
    return nullptr;
  }
  registry_->open_failure_logged = false;
  std::shared_ptr<Connection> connection = std::move(*opened);
  connection->track_root();
  registry_->connections[id] = connection;
  thread_connections.remember(registry_);
  return connection;
}

Result<std::unique_ptr<Connection>> Session::open_connection() const {
  if (lost()) return fail(fmt::format("the connection to the X server {} was lost", display_name_));
  {
    std::lock_guard lock(registry_->mutex);
    while (!registry_->spare.empty()) {
      std::unique_ptr<Connection> spare = std::move(registry_->spare.back());
      registry_->spare.pop_back();
      if (!spare->dead()) return spare;
    }
  }
  return Connection::open(display_name_);
}

Session::ConnectionReturn Session::connection_return() const {
  std::weak_ptr<SessionRegistry> weak = registry_;
  return [weak](std::unique_ptr<Connection> connection) {
    if (!connection || connection->dead()) return;
    // What it watches and knows stays: the events keep coming and bring its
    // caches up to date when the next owner reads them, and the next owner
    // (the next accessibility observer, mostly) watches the same windows,
    // which costs no requests then.
    auto registry = weak.lock();
    if (!registry) return;
    std::lock_guard lock(registry->mutex);
    if (registry->lost || registry->spare.size() >= kSpareConnections) return;  // closed on return
    registry->spare.push_back(std::move(connection));
  };
}

void Session::report_lost() {
  std::function<void()> handler;
  {
    std::lock_guard lock(registry_->mutex);
    if (registry_->lost) return;
    registry_->lost = true;
    handler = std::move(registry_->lost_handler);
  }
  log::error(log::targets::kX11, "the connection to the X server {} was lost; nothing can be dimmed without it",
             display_name_);
  if (handler) handler();
}

bool Session::lost() const {
  std::lock_guard lock(registry_->mutex);
  return registry_->lost;
}

void Session::set_lost_handler(std::function<void()> handler) {
  std::lock_guard lock(registry_->mutex);
  registry_->lost_handler = std::move(handler);
}

void Session::add_overlay(Window window) {
  std::lock_guard lock(registry_->mutex);
  registry_->overlays.insert(window);
}

void Session::remove_overlay(Window window) {
  std::lock_guard lock(registry_->mutex);
  registry_->overlays.erase(window);
  registry_->placement.sibling_of_overlay.erase(window);
  registry_->placement.patches.erase(window);
}

void Session::set_overlay_sibling(Window overlay, Window sibling) {
  std::lock_guard lock(registry_->mutex);
  registry_->placement.sibling_of_overlay[overlay] = sibling;
}

void Session::set_patch(Window patch, Window overlay, Window dims) {
  std::lock_guard lock(registry_->mutex);
  registry_->placement.patches[patch] = {overlay, dims};
}

Session::Placement Session::placement() const {
  std::lock_guard lock(registry_->mutex);
  return registry_->placement;
}

std::unordered_set<Window> Session::overlays() const {
  std::lock_guard lock(registry_->mutex);
  return registry_->overlays;
}

bool Session::is_overlay(Window window) const {
  std::lock_guard lock(registry_->mutex);
  return registry_->overlays.contains(window);
}

}  // namespace tessmar::platform::x11
