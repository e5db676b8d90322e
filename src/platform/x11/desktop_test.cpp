// The desktop as a whole: creation, and a server that goes away.
// GoogleTest first: X.h defines None, which its headers use as a name.
#include <gtest/gtest.h>

#include "platform/x11/desktop.hpp"

#include "support/peer.hpp"
#include "support/platform/x11/desktop_fixture.hpp"

namespace tessmar::platform::x11 {
namespace {

TEST(X11DesktopCreate, FailsCleanlyWithoutAServer) {
  log::set_stdout_enabled(false);
  sim::ManualLoop loop;
  auto desktop = X11Desktop::create(loop, X11Options{":65001", {}});
  ASSERT_FALSE(desktop);
  EXPECT_EQ(desktop.error(), "cannot open X display :65001");
}

TEST(X11DesktopCreate, SpaceFunctionsAreAbsent) {
  X11SpaceFunctions lookup;
  const SpaceFunctions table = lookup.lookup();
  EXPECT_FALSE(table.main_connection_id);
  EXPECT_FALSE(table.copy_spaces_for_windows);
  EXPECT_FALSE(table.space_get_type);
  EXPECT_FALSE(table.get_active_space);
}

// The server dies under a running desktop: the workspace watch notices, the
// loss is reported once to the handler (on the main loop), every answer
// becomes empty, no connection is tried again, and the process lives on.
TEST(X11DesktopLostServer, ReportsTheLossOnceAndAnswersNothing) {
  log::set_stdout_enabled(false);
  auto server = testing::XServer::start({.window_manager = false, .compositor = false});
  if (!server) TESSMAR_PEER_MISSING() << "cannot run a private X server: " << server.error();
  sim::ManualLoop loop;
  int watched_fd = -1;
  std::function<bool()> on_ready;
  FdWatcher watcher = [&](int fd, std::function<bool()> ready) -> std::function<void()> {
    watched_fd = fd;
    on_ready = std::move(ready);
    return [] {};
  };
  auto desktop = X11Desktop::create(loop, X11Options{(*server)->display(), watcher});
  ASSERT_TRUE(desktop);
  int lost = 0;
  (*desktop)->set_server_lost_handler([&] { ++lost; });
  ASSERT_TRUE((*desktop)->workspace().register_observer({}));
  EXPECT_EQ((*desktop)->screens().screens().size(), 1u);
  server->reset();

  pollfd fd{watched_fd, POLLIN, 0};
  ASSERT_EQ(::poll(&fd, 1, 5000), 1);
  EXPECT_FALSE(on_ready());  // the watch ends
  EXPECT_FALSE(on_ready());
  loop.run_pending();
  EXPECT_EQ(lost, 1);
  EXPECT_TRUE((*desktop)->screens().screens().empty());
  EXPECT_TRUE((*desktop)->window_server().window_list(kWindowListOnScreenExcludingDesktop, 0).empty());
  EXPECT_EQ((*desktop)->window_server().frontmost_pid(), -1);
  EXPECT_EQ((*desktop)->overlay_windows().build("overlay-1-a", {0, 0, 10, 10}), nullptr);
  loop.run_pending();
  EXPECT_EQ(lost, 1);
}

// Requests alone notice the loss as well (a desktop without a workspace watch).
TEST(X11DesktopLostServer, RequestsReportTheLoss) {
  log::set_stdout_enabled(false);
  auto server = testing::XServer::start({.window_manager = false, .compositor = false});
  if (!server) TESSMAR_PEER_MISSING() << "cannot run a private X server: " << server.error();
  sim::ManualLoop loop;
  auto desktop = X11Desktop::create(loop, X11Options{(*server)->display(), {}});
  ASSERT_TRUE(desktop);
  int lost = 0;
  (*desktop)->set_server_lost_handler([&] { ++lost; });
  EXPECT_EQ((*desktop)->screens().screens().size(), 1u);
  server->reset();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE((*desktop)->screens().screens().empty());
  loop.run_pending();
  EXPECT_EQ(lost, 1);
}

}  // namespace
}  // namespace tessmar::platform::x11
