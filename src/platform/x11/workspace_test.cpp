// Workspace notifications: application switches and screen changes.
// GoogleTest first: X.h defines None, which its headers use as a name.
#include <gtest/gtest.h>

#include "platform/x11/workspace.hpp"

#include <X11/extensions/Xrandr.h>

#include "support/platform/x11/desktop_fixture.hpp"

namespace tessmar::platform::x11 {
namespace {

using namespace std::chrono_literals;
using testing::DesktopTest;

class WorkspaceTest : public DesktopTest {
 protected:
  void register_counting() {
    WorkspaceCallbacks callbacks;
    callbacks.app_activated = [this] { ++activated_; };
    callbacks.screen_parameters_changed = [this] { ++screens_changed_; };
    callbacks.system_did_wake = [this] { ++woke_; };
    auto registered = desktop_->workspace().register_observer(std::move(callbacks));
    ASSERT_TRUE(registered) << registered.error();
    ASSERT_GT(watch_count(), 0u);
  }

  // Runs the watch until `condition` holds.
  bool pump_until(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + testing::kPatience;
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      pump_watch(50ms);
    }
    return true;
  }

  // Handles whatever arrives within `time`.
  void pump_for(std::chrono::milliseconds time) {
    const auto deadline = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < deadline) pump_watch(20ms);
  }

  int activated_ = 0;
  int screens_changed_ = 0;
  int woke_ = 0;
};

TEST_F(WorkspaceTest, AnotherProcessBecomingActiveIsAnActivation) {
  const Window a = client_->make_window(window_description("Alpha", 1001, 40, 40));
  const Window a2 = client_->make_window(window_description("Alpha", 1001, 300, 40));
  const Window b = client_->make_window(window_description("Bravo", 1002, 560, 60));
  client_->activate(a);
  ASSERT_TRUE(frontmost_becomes(1001));
  register_counting();

  client_->activate(b);
  EXPECT_TRUE(pump_until([&] { return activated_ == 1; }));
  // Another window of the same process is no application switch.
  client_->activate(b);
  client_->activate(a);
  EXPECT_TRUE(pump_until([&] { return activated_ == 2; }));
  client_->activate(a2);
  pump_for(200ms);
  EXPECT_EQ(activated_, 2);
  EXPECT_EQ(woke_, 0);
}

TEST_F(WorkspaceTest, ModeSwitchIsAScreenChange) {
  register_counting();
  Display* d = client_->display();
  XRRScreenResources* resources = XRRGetScreenResources(d, client_->root());
  ASSERT_NE(resources, nullptr);
  ASSERT_GE(resources->ncrtc, 1);
  ASSERT_GE(resources->noutput, 1);
  XRRCrtcInfo* crtc = XRRGetCrtcInfo(d, resources, resources->crtcs[0]);
  ASSERT_NE(crtc, nullptr);
  char name[] = "tessmar-1024x768";
  XRRModeInfo info{};
  info.width = 1024;
  info.height = 768;
  info.dotClock = 65000000;
  info.hTotal = 1344;
  info.vTotal = 806;
  info.name = name;
  info.nameLength = sizeof name - 1;
  const RRMode mode = XRRCreateMode(d, client_->root(), &info);
  XRRAddOutputMode(d, resources->outputs[0], mode);
  ASSERT_EQ(XRRSetCrtcConfig(d, resources, resources->crtcs[0], CurrentTime, 0, 0, mode, RR_Rotate_0,
                             resources->outputs, 1),
            Success);
  EXPECT_TRUE(pump_until([&] { return screens_changed_ >= 1; }));
  auto screens = desktop_->screens().screens();
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0].width, 1024);
  EXPECT_EQ(screens[0].height, 768);

  // Back as it was.
  const int before = screens_changed_;
  XRRSetCrtcConfig(d, resources, resources->crtcs[0], CurrentTime, crtc->x, crtc->y, crtc->mode, crtc->rotation,
                   resources->outputs, 1);
  XRRDeleteOutputMode(d, resources->outputs[0], mode);
  XRRDestroyMode(d, mode);
  XSync(d, False);
  XRRFreeCrtcInfo(crtc);
  XRRFreeScreenResources(resources);
  EXPECT_TRUE(pump_until([&] { return screens_changed_ > before; }));
  screens = desktop_->screens().screens();
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0].width, 1280);
}

// The program's arrangement: the GLib main loop watches the connection and
// runs the handlers on its thread.
TEST_F(WorkspaceTest, OnTheGLibLoopHandlersRunOnItsThread) {
  const Window a = client_->make_window(window_description("Alpha", 1001, 40, 40));
  const Window b = client_->make_window(window_description("Bravo", 1002, 300, 60));
  client_->activate(a);
  ASSERT_TRUE(frontmost_becomes(1001));
  GLibLoop loop(GLibLoop::ContextKind::Own);
  auto desktop = X11Desktop::create(loop, server_->display());
  ASSERT_TRUE(desktop) << desktop.error();
  std::atomic<int> activated{0};
  std::atomic<bool> on_main{false};
  WorkspaceCallbacks callbacks;
  callbacks.app_activated = [&] {
    on_main = loop.is_main_thread();
    ++activated;
  };
  ASSERT_TRUE((*desktop)->workspace().register_observer(std::move(callbacks)));
  std::thread main_thread([&] { loop.run(); });
  client_->activate(b);
  const bool seen = testing::wait_until(client_->display(), [&] { return activated.load() >= 1; });
  loop.quit();
  main_thread.join();
  EXPECT_TRUE(seen);
  EXPECT_TRUE(on_main);
  desktop->reset();
}

TEST_F(WorkspaceTest, RegisteringNeedsAWayToWatchTheConnection) {
  auto desktop = X11Desktop::create(loop_, X11Options{server_->display(), {}});
  ASSERT_TRUE(desktop);
  auto registered = (*desktop)->workspace().register_observer({});
  ASSERT_FALSE(registered);
  EXPECT_NE(registered.error().find("watch"), std::string::npos);
}

TEST_F(WorkspaceTest, DestroyingTheDesktopEndsTheWatch) {
  register_counting();
  desktop_.reset();
  EXPECT_EQ(watch_count(), 0u);
}

}  // namespace
}  // namespace tessmar::platform::x11
