#pragma once
// Test support: a test with an X11 desktop on the shared private X server,
// a client that makes windows, and a manual main loop. When the X server or
// its managers cannot start, the test is skipped (failed under CI=true).

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "log/log.hpp"
#include "platform/x11/desktop.hpp"
#include "support/peer.hpp"
#include "support/platform/sim/manual_loop.hpp"
#include "support/platform/x11/no_system_bus.hpp"
#include "support/platform/x11/xvfb_fixture.hpp"

namespace tessmar::platform::x11::testing {

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::set_stdout_enabled(false);
    std::string why;
    server_ = shared_server(&why);
    if (server_ == nullptr) TESSMAR_PEER_MISSING() << "cannot run a private X server (" << why << ")";
    if (auto options = own_server()) {
      auto started = XServer::start(*options);
      if (!started) TESSMAR_PEER_MISSING() << "cannot run a private X server (" << started.error() << ")";
      own_server_ = std::move(*started);
      server_ = own_server_.get();
    }
    client_ = std::make_unique<Client>(server_->display());
    ASSERT_NE(client_->display(), nullptr);
    auto desktop = X11Desktop::create(loop_, X11Options{server_->display(), watcher()});
    ASSERT_TRUE(desktop) << desktop.error();
    desktop_ = std::move(*desktop);
  }

  void TearDown() override {
    desktop_.reset();
    client_.reset();
    own_server_.reset();
  }

  // A test that changes the server's managers has one of its own, with these options.
  virtual std::optional<XServer::Options> own_server() const { return std::nullopt; }

  // A watcher that remembers the watches, for the test to run by hand.
  FdWatcher watcher() {
    return [this](int fd, std::function<bool()> on_ready) -> std::function<void()> {
      const int id = next_watch_++;
      watches_[id] = Watch{fd, std::move(on_ready)};
      return [this, id] { watches_.erase(id); };
    };
  }

  std::size_t watch_count() const { return watches_.size(); }

  // Waits up to `timeout` for a watched connection to become readable and
  // runs the callbacks of those that are, as the main loop would (a callback
  // that answers false ends its watch). Whether a callback ran.
  bool pump_watch(std::chrono::milliseconds timeout = 2000ms) {
    if (watches_.empty()) return false;
    std::vector<pollfd> fds;
    std::vector<int> ids;
    for (const auto& [id, watch] : watches_) {
      fds.push_back({watch.fd, POLLIN, 0});
      ids.push_back(id);
    }
    if (::poll(fds.data(), fds.size(), static_cast<int>(timeout.count())) <= 0) return false;
    bool ran = false;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      auto found = watches_.find(ids[i]);
      if (found == watches_.end()) continue;
      ran = true;
      auto on_ready = found->second.on_ready;
      if (!on_ready()) watches_.erase(ids[i]);
    }
    return ran;
  }

  // Waits until the desktop sees `pid` as the frontmost process (the manager
  // settles focus asynchronously).
  bool frontmost_becomes(std::int32_t pid) {
    return wait_until(client_->display(), [&] { return desktop_->window_server().frontmost_pid() == pid; });
  }

  Client::WindowDescription window_description(std::string klass, std::uint32_t pid, int x, int y,
                                               unsigned long background = 0xFFFFFF) {
    Client::WindowDescription s;
    s.klass = std::move(klass);
    s.pid = pid;
    s.x = x;
    s.y = y;
    s.background = background;
    return s;
  }

  XServer* server_ = nullptr;
  std::unique_ptr<XServer> own_server_;
  sim::ManualLoop loop_;
  std::unique_ptr<Client> client_;
  std::unique_ptr<X11Desktop> desktop_;
  struct Watch {
    int fd = -1;
    std::function<bool()> on_ready;
  };
  std::map<int, Watch> watches_;
  int next_watch_ = 0;
};

}  // namespace tessmar::platform::x11::testing
