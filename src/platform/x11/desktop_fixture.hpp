#pragma once
// Test support: a test with an X11 desktop on the shared private X server,
// a client that makes windows, and a manual main loop. Skips when the X
// server cannot be started (no Xvfb on the machine).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "log/log.hpp"
#include "platform/sim/manual_loop.hpp"
#include "platform/x11/desktop.hpp"
#include "platform/x11/xvfb_fixture.hpp"

namespace tessmar::platform::x11::testing {

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::set_stdout_enabled(false);
    std::string why;
    server_ = shared_server(&why);
    if (server_ == nullptr) GTEST_SKIP() << "X11 backend test skipped: cannot run a private X server (" << why << ")";
    client_ = std::make_unique<Client>(server_->display());
    ASSERT_NE(client_->display(), nullptr);
    auto desktop = X11Desktop::create(loop_, X11Options{server_->display(), watcher()});
    ASSERT_TRUE(desktop) << desktop.error();
    desktop_ = std::move(*desktop);
  }

  void TearDown() override {
    desktop_.reset();
    client_.reset();
  }

  // A watcher that remembers the watch, for the test to call by hand.
  FdWatcher watcher() {
    return [this](int fd, std::function<bool()> on_ready) {
      watched_fd_ = fd;
      on_ready_ = std::move(on_ready);
      return [this] {
        watched_fd_ = -1;
        on_ready_ = nullptr;
      };
    };
  }

  // Waits up to `timeout` for the watched connection to become readable and
  // runs the watch's callback, as the main loop would.
  bool pump_watch(std::chrono::milliseconds timeout = 2000ms) {
    if (watched_fd_ < 0 || !on_ready_) return false;
    pollfd fd{watched_fd_, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return false;
    return on_ready_();
  }

  // Waits until the desktop sees `pid` as the frontmost process (the manager
  // settles focus asynchronously).
  bool frontmost_becomes(std::int32_t pid) {
    return wait_until(client_->display(), [&] { return desktop_->window_server().frontmost_pid() == pid; });
  }

  Client::WindowSpec window_spec(std::string klass, std::uint32_t pid, int x, int y, unsigned long background = 0xFFFFFF) {
    Client::WindowSpec s;
    s.klass = std::move(klass);
    s.pid = pid;
    s.x = x;
    s.y = y;
    s.background = background;
    return s;
  }

  XServer* server_ = nullptr;
  sim::ManualLoop loop_;
  std::unique_ptr<Client> client_;
  std::unique_ptr<X11Desktop> desktop_;
  int watched_fd_ = -1;
  std::function<bool()> on_ready_;
};

}  // namespace tessmar::platform::x11::testing
