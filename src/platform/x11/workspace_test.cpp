// Workspace notifications: application switches, screen changes, the screen
// saver, and logind's sleep and wake on a private system bus.
// GoogleTest first: X.h defines None, which its headers use as a name.
#include <gtest/gtest.h>

#include "platform/x11/workspace.hpp"

#include <X11/extensions/Xrandr.h>
#include <glib.h>

#include <algorithm>

#include "support/bus.hpp"
#include "support/log_capture.hpp"
#include "support/peer.hpp"
#include "support/platform/x11/active_window_trail.hpp"
#include "support/platform/x11/desktop_fixture.hpp"
#include "support/platform/x11/request_counter.hpp"
#include "support/platform/x11/stand_in_logind.hpp"

namespace tessmar::platform::x11 {
namespace {

using namespace std::chrono_literals;
using testing::DesktopTest;

// The counters are plain ints, bumped by handlers that run while a test pumps. The tests that run
// a GLib loop on a second thread count in atomics of their own instead.
class WorkspaceTest : public DesktopTest {
 protected:
  // Without an argument it registers on the fixture's own desktop. A failed ASSERT in here ends
  // only this helper, not the test that called it.
  void register_counting(X11Desktop* desktop = nullptr) {
    WorkspaceCallbacks callbacks;
    callbacks.app_activated = [this] { ++activated_; };
    callbacks.screen_parameters_changed = [this] { ++screens_changed_; };
    callbacks.system_did_wake = [this] { ++woke_; };
    callbacks.screens_did_sleep = [this] { ++screens_slept_; };
    callbacks.screens_did_wake = [this] { ++screens_woke_; };
    auto registered = (desktop != nullptr ? desktop : desktop_.get())->workspace().register_observer(callbacks);
    ASSERT_TRUE(registered) << registered.error();
    // pump_until and pump_for can deliver nothing from the X connection unless registering added a
    // watch.
    ASSERT_GT(watch_count(), 0u);
  }

  // A desktop of its own on the test's server, asking the system bus at `address`.
  std::unique_ptr<X11Desktop> desktop_on_bus(const std::string& address) {
    // An EXPECT, since gtest's ASSERT can only return from a void function. A failure therefore
    // comes back as null, and each caller asserts on the pointer.
    auto desktop = X11Desktop::create(loop_, X11Options{server_->display(), watcher(), address});
    EXPECT_TRUE(desktop) << desktop.error();
    return desktop ? std::move(*desktop) : nullptr;
  }

  // Runs the watch, and GLib's default context (where the system bus is
  // answered), until `condition` holds.
  bool pump_until(const std::function<bool()>& condition) {
    // The condition is tested before the clock and before any pumping, so one that already holds
    // returns true at once. Past the deadline the answer is false and the caller's own expectation
    // reports it.
    const auto deadline = std::chrono::steady_clock::now() + testing::kPatience;
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      // FALSE keeps GLib from blocking: this empties what is ready and moves on, so the X watch
      // gets its turn in every round as well.
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      // Tested again because a bus signal handled just above may have met the condition; then the
      // 20 ms turn of the watch is skipped.
      if (!condition()) pump_watch(20ms);
    }
    return true;
  }

  // How many log lines of the backend hold `text`.
  std::size_t lines_with(std::string_view text) const {
    // Counts lines, not occurrences: a line holding the text twice counts once. Lines logged under
    // other targets are left out.
    const auto lines = logs_.messages_of(log::targets::kX11);
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != l.npos; }));
  }

  // Handles whatever arrives within `time`.
  void pump_for(std::chrono::milliseconds time) {
    // Used where nothing is expected to happen, to give a wrong event time to show up. Unlike
    // pump_until it does not itself run GLib's default context.
    const auto deadline = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < deadline) pump_watch(20ms);
  }

  tessmar::testing::LogCapture logs_;
  int activated_ = 0;
  int screens_changed_ = 0;
  int woke_ = 0;
  int screens_slept_ = 0;
  int screens_woke_ = 0;
};

// The X server's screen saver blanking the screens and unblanking them, as
// `xset s activate` and `xset s reset` ask for it.
TEST_F(WorkspaceTest, TheScreenSaverTurningOnAndOffIsScreenSleepThenScreenWake) {
  register_counting();
  Display* d = client_->display();
  // Unblanks the screens on leaving the test, whatever the expectations said. XSync waits until
  // the server has handled the request, so it is not left lying in the client's buffer.
  struct Reset {
    Display* d;
    ~Reset() {
      XForceScreenSaver(d, ScreenSaverReset);
      XSync(d, False);
    }
  } reset{d};
  // The request goes out on the test client's connection, while pump_until serves the desktop's.
  // Without the XFlush it could stay in Xlib's buffer and the wait would run out.
  XForceScreenSaver(d, ScreenSaverActive);
  XFlush(d);
  EXPECT_TRUE(pump_until([&] { return screens_slept_ == 1; }));
  EXPECT_EQ(screens_woke_, 0);
  XForceScreenSaver(d, ScreenSaverReset);
  XFlush(d);
  EXPECT_TRUE(pump_until([&] { return screens_woke_ == 1; }));
  // Turning the saver off must not count as a second sleep, nor reach the system's wake handler:
  // screens and system are reported apart.
  EXPECT_EQ(screens_slept_, 1);
  EXPECT_EQ(woke_, 0);
}

TEST_F(WorkspaceTest, LogindsWakeIsASystemWakeAndItsOtherSignalsAreNot) {
  auto bus = tessmar::testing::SystemBus::start();
  if (!bus) TESSMAR_PEER_MISSING() << bus.error();
  auto logind = testing::StandInLogind::start((*bus)->address());
  ASSERT_TRUE(logind) << logind.error();
  auto desktop = desktop_on_bus((*bus)->address());
  ASSERT_TRUE(desktop);
  register_counting(desktop.get());
  // The workspace follows logind asynchronously. Signals sent before this line is logged could be
  // missed, so nothing is sent until then.
  ASSERT_TRUE(pump_until([&] { return lines_with("system sleep and wake followed through logind") == 1; }));
  EXPECT_EQ(lines_with("system sleep and wake followed through logind on the system bus"), 1u);
  // The text waited for above is also the beginning of the line logged when logind is absent, so
  // that variant is ruled out here.
  EXPECT_EQ(lines_with("not running"), 0u);

  ASSERT_TRUE((*logind)->prepare_for_sleep(true));
  // The body carries the string "false" where logind sends a boolean. It must be dropped because
  // of its type, not read as a wake.
  ASSERT_TRUE((*logind)->send(g_variant_new("(s)", "false")));
  ASSERT_TRUE((*logind)->prepare_for_sleep(false));
  // The bus keeps the order of one sender's signals: the two before did nothing.
  EXPECT_TRUE(pump_until([&] { return woke_ == 1; }));
  // No going-to-sleep signal comes before this one, and it still counts: the total goes from 1 to
  // 2.
  ASSERT_TRUE((*logind)->prepare_for_sleep(false));
  EXPECT_TRUE(pump_until([&] { return woke_ == 2; }));
  EXPECT_EQ(screens_woke_, 0);
  EXPECT_EQ(screens_slept_, 0);
}

TEST_F(WorkspaceTest, ABusWithoutLogindIsSaidAndASignalOfAnotherSenderIsNoWake) {
  auto bus = tessmar::testing::SystemBus::start();
  if (!bus) TESSMAR_PEER_MISSING() << bus.error();
  auto desktop = desktop_on_bus((*bus)->address());
  ASSERT_TRUE(desktop);
  register_counting(desktop.get());
  ASSERT_TRUE(pump_until([&] { return lines_with("system sleep and wake followed through logind") == 1; }));
  // The bus has no owner of logind's name yet, so the line ends with the remark in brackets.
  // Following is set up all the same, which lets a logind that starts later be heard.
  EXPECT_EQ(lines_with("system sleep and wake followed through logind on the system bus (logind is not running now)"),
            1u);
  // Another program sending logind's signal is not heard.
  auto impostor = testing::StandInLogind::start((*bus)->address(), /*own_name=*/false);
  // Without the name on the bus its signal looks like logind's but comes from a sender that is not
  // logind.
  ASSERT_TRUE(impostor) << impostor.error();
  ASSERT_TRUE((*impostor)->prepare_for_sleep(false));
  ASSERT_TRUE((*impostor)->sync());
  // logind starts later: its signals count from then on.
  auto logind = testing::StandInLogind::start((*bus)->address());
  ASSERT_TRUE(logind) << logind.error();
  ASSERT_TRUE((*logind)->prepare_for_sleep(true));
  // This line marks how far the signals have been handled. The impostor's wake was sent before
  // logind's signal, so a count still at 0 after it means the impostor was ignored.
  ASSERT_TRUE(pump_until([&] { return lines_with("the system is going to sleep") == 1; }));
  EXPECT_EQ(woke_, 0);
  ASSERT_TRUE((*logind)->prepare_for_sleep(false));
  EXPECT_TRUE(pump_until([&] { return woke_ == 1; }));
}

TEST_F(WorkspaceTest, WithoutASystemBusItSaysSoOnceAndNothingWakes) {
  auto desktop = desktop_on_bus("unix:path=/nonexistent/tessmar-tests/no-bus");
  ASSERT_TRUE(desktop);
  register_counting(desktop.get());
  register_counting(desktop.get());  // a second observer asks nothing again
  // Waits for at least one line, not exactly one, so that a duplicate is reported by the exact
  // count below instead of by a wait that runs out.
  EXPECT_TRUE(pump_until([&] { return lines_with("no system bus (") >= 1; }));
  pump_for(100ms);
  EXPECT_EQ(lines_with("no system bus ("), 1u);
  EXPECT_EQ(lines_with("system sleep and wake are not followed"), 1u);
  EXPECT_EQ(woke_, 0);
}

// Runs the same fixture against an X server started with the screen saver extension turned off.
class WorkspaceWithoutScreenSaverTest : public WorkspaceTest {
 protected:
  // Options returned here ask for a server made for this test. It goes without a window manager
  // and a compositor, since no window is made or activated.
  std::optional<testing::XServer::Options> own_server() const override {
    testing::XServer::Options options;
    options.window_manager = false;
    options.compositor = false;
    options.server_args = {"-extension", "MIT-SCREEN-SAVER"};
    return options;
  }
};

TEST_F(WorkspaceWithoutScreenSaverTest, TheMissingExtensionIsSaidOnce) {
  register_counting();
  register_counting();
  // Checked without pumping: the line has to be logged by the time register_observer returns, and
  // the second registration must not add another.
  EXPECT_EQ(lines_with("the X server has no screen saver extension (MIT-SCREEN-SAVER): screen sleep and wake are "
                       "not followed"),
            1u);
  // Forcing the saver is a request of the core protocol, so it works without the extension; only
  // the notifications are missing.
  XForceScreenSaver(client_->display(), ScreenSaverActive);
  XForceScreenSaver(client_->display(), ScreenSaverReset);
  XSync(client_->display(), False);
  pump_for(100ms);
  EXPECT_EQ(screens_slept_, 0);
}

TEST_F(WorkspaceTest, AnotherProcessBecomingActiveIsAnActivation) {
  const Window a = client_->make_window(window_description("Alpha", 1001, 40, 40));
  const Window a2 = client_->make_window(window_description("Alpha", 1001, 300, 40));
  const Window b = client_->make_window(window_description("Bravo", 1002, 560, 60));
  client_->activate(a);
  // Alpha has to be active before the observer is registered, or its own activation could be
  // counted as the first switch.
  ASSERT_TRUE(frontmost_becomes(1001));
  register_counting();

  client_->activate(b);
  EXPECT_TRUE(pump_until([&] { return activated_ == 1; }));
  // Another window of the same process is no application switch.
  client_->activate(b);
  // Bravo was already active, so activating it again adds nothing (1002 to 1002). Going back to
  // Alpha is the second switch, 1002 to 1001.
  client_->activate(a);
  EXPECT_TRUE(pump_until([&] { return activated_ == 2; }));
  // A different window but the same process id, 1001, so the count has to stay at 2 through the
  // wait that follows.
  client_->activate(a2);
  pump_for(200ms);
  EXPECT_EQ(activated_, 2);
  EXPECT_EQ(woke_, 0);
}

// The manager names the active window in steps (openbox: None, then the
// window): the workspace, on the program's loop, reads it once they are
// over, not at each step.
TEST_F(WorkspaceTest, AnActivationInStepsIsReadOnceAfterTheSteps) {
  const Window a = client_->make_window(window_description("Alpha", 1001, 40, 40));
  const Window b = client_->make_window(window_description("Bravo", 1002, 560, 60));
  client_->activate(a);
  ASSERT_TRUE(frontmost_becomes(1001));
  auto recorder = testing::RequestCounter::start(server_->display());
  ASSERT_TRUE(recorder) << recorder.error();
  GLibLoop loop(GLibLoop::ContextKind::Own);
  auto desktop = X11Desktop::create(loop, server_->display());
  ASSERT_TRUE(desktop) << desktop.error();
  // Atomic because the handler runs on the loop's thread while the test thread reads the count.
  std::atomic<int> activated{0};
  WorkspaceCallbacks callbacks;
  callbacks.app_activated = [&] { ++activated; };
  ASSERT_TRUE((*desktop)->workspace().register_observer(std::move(callbacks)));
  // Taken after registering, which opens the workspace's connection, so that connection is among
  // those looked at. The test client's own requests are left out.
  const auto ours = testing::process_connections_but(**recorder, client_->display());
  std::thread main_thread([&] { loop.run(); });
  // The windows take turns, Bravo then Alpha, so each round changes the process. The count must
  // equal the round number: one call per round, none missed or doubled.
  testing::expect_each_activation_read_once(**recorder, *client_, ours, kActiveWindowSettle, b, a,
                                            [&](int round) { return activated.load() == round; });
  loop.quit();
  main_thread.join();
  // Destroyed by hand once the thread has ended. `activated` is declared after the desktop and
  // would otherwise be gone before it, while the handler still refers to it.
  desktop->reset();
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
  // The refresh rate follows from the clock and the totals: 65000000 / (1344 * 806) is about 60
  // Hz.
  info.dotClock = 65000000;
  info.hTotal = 1344;
  info.vTotal = 806;
  info.name = name;
  // Without the closing zero: 16 characters, one less than the array's 17 bytes.
  info.nameLength = sizeof name - 1;
  const RRMode mode = XRRCreateMode(d, client_->root(), &info);
  // A new mode belongs to no output at first. It has to be added to the output before the CRTC can
  // drive that output with it.
  XRRAddOutputMode(d, resources->outputs[0], mode);
  ASSERT_EQ(XRRSetCrtcConfig(d, resources, resources->crtcs[0], CurrentTime, 0, 0, mode, RR_Rotate_0,
                             resources->outputs, 1),
            Success);
  // At least one, not exactly one: a single switch can bring screen, output and CRTC events.
  EXPECT_TRUE(pump_until([&] { return screens_changed_ >= 1; }));
  auto screens = desktop_->screens().screens();
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0].width, 1024);
  EXPECT_EQ(screens[0].height, 768);

  // Back as it was.
  const int before = screens_changed_;
  // Undone in reverse order, since the server refuses to destroy a mode that is still in use.
  // `crtc` holds the old position, mode and rotation, so it is freed only afterwards.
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

// Monitors set and deleted on the screen (as `xrandr --setmonitor` does)
// come with no RandR event, only the root's ConfigureNotify: a screen change
// all the same, after which the screens are read anew.
TEST_F(WorkspaceTest, AMonitorSetOrDeletedIsAScreenChange) {
  register_counting();
  Display* d = client_->display();
  auto set_monitor = [&](const char* name, int x) {
    // Room for 0 outputs: the monitor is a bare rectangle, tied to no output. Two of them, 640
    // wide at x 0 and 640, lie side by side.
    XRRMonitorInfo* monitor = XRRAllocateMonitor(d, 0);
    ASSERT_NE(monitor, nullptr);
    monitor->name = XInternAtom(d, name, False);
    monitor->x = x;
    monitor->y = 0;
    monitor->width = 640;
    monitor->height = 1024;
    monitor->mwidth = 170;
    monitor->mheight = 270;
    XRRSetMonitor(d, client_->root(), monitor);
    XRRFreeMonitors(monitor);
    XSync(d, False);
  };
  const std::size_t before = desktop_->screens().screens().size();
  int changes = screens_changed_;
  set_monitor("tessmar-left", 0);
  set_monitor("tessmar-right", 640);
  // Both parts are needed. A change may be reported after the first monitor alone, so the wait
  // also asks for the longer list of screens.
  EXPECT_TRUE(pump_until([&] { return screens_changed_ > changes && desktop_->screens().screens().size() > before; }));

  changes = screens_changed_;
  XRRDeleteMonitor(d, client_->root(), XInternAtom(d, "tessmar-left", False));
  XRRDeleteMonitor(d, client_->root(), XInternAtom(d, "tessmar-right", False));
  XSync(d, False);
  // Equal to `before`, not merely fewer: after the first deletion the other monitor is still
  // there.
  EXPECT_TRUE(pump_until([&] { return screens_changed_ > changes && desktop_->screens().screens().size() == before; }));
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
  // The result is kept and checked after the join. An ASSERT failing here would leave the test
  // with the thread still joinable, and its destructor would end the whole program.
  const bool seen = testing::wait_until(client_->display(), [&] { return activated.load() >= 1; });
  loop.quit();
  main_thread.join();
  EXPECT_TRUE(seen);
  EXPECT_TRUE(on_main);
  // As the handler refers to locals declared after the desktop, the desktop has to go first, and
  // only when no loop runs it any more.
  desktop->reset();
}

TEST_F(WorkspaceTest, RegisteringNeedsAWayToWatchTheConnection) {
  // No watcher is given. Making the desktop still works; only registering an observer needs one
  // and has to fail with an error that names the watch.
  auto desktop = X11Desktop::create(loop_, X11Options{server_->display(), {}});
  ASSERT_TRUE(desktop);
  auto registered = (*desktop)->workspace().register_observer({});
  ASSERT_FALSE(registered);
  EXPECT_NE(registered.error().find("watch"), std::string::npos);
}

TEST_F(WorkspaceTest, DestroyingTheDesktopEndsTheWatch) {
  register_counting();
  desktop_.reset();
  // Zero, not just fewer: a watch of the settle timer has to end along with that of the
  // connection.
  EXPECT_EQ(watch_count(), 0u);
}

}  // namespace
}  // namespace tessmar::platform::x11
