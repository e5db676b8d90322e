// The desktop as a whole: creation, and a server that goes away.
// GoogleTest first: X.h defines None, which its headers use as a name.
#include <gtest/gtest.h>

#include "platform/x11/desktop.hpp"

#include "platform/x11/desktop_fixture.hpp"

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

// The server dies under a running desktop: every answer becomes empty, and
// the process lives on.
TEST(X11DesktopLostServer, AnswersNothingAndDoesNotExit) {
  log::set_stdout_enabled(false);
  std::string why;
  if (testing::shared_server(&why) == nullptr) GTEST_SKIP() << "X11 backend test skipped: " << why;
  auto server = testing::XServer::start({.window_manager = false, .compositor = false});
  ASSERT_TRUE(server) << server.error();
  sim::ManualLoop loop;
  auto desktop = X11Desktop::create(loop, X11Options{(*server)->display(), {}});
  ASSERT_TRUE(desktop);
  EXPECT_EQ((*desktop)->screens().screens().size(), 1u);
  server->reset();
  // (Later calls open a new connection; when they fail too, they answer
  // nothing as well.)
  EXPECT_TRUE((*desktop)->screens().screens().empty());
  EXPECT_TRUE((*desktop)->window_server().window_list(kWindowListOnScreenExcludingDesktop, 0).empty());
  EXPECT_EQ((*desktop)->window_server().frontmost_pid(), -1);
  EXPECT_EQ((*desktop)->overlay_windows().build("overlay-1-a", {0, 0, 10, 10}), nullptr);
}

}  // namespace
}  // namespace tessmar::platform::x11
