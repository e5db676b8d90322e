// Accessibility on X11: elements, attributes, raising and focus observers.
// GoogleTest first: X.h defines None, which its headers use as a name.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/x11/accessibility.hpp"
#include "platform/x11/clients.hpp"

#include "support/platform/x11/active_window_trail.hpp"
#include "support/platform/x11/desktop_fixture.hpp"
#include "support/platform/x11/request_counter.hpp"

namespace tessmar::platform::x11 {
namespace {

using testing::DesktopTest;

// Drives the accessibility interface against a live X display, with test windows that carry chosen
// process ids. Most tests create windows through client_, activate one, wait until the window list
// shows the change, and then query elements or run the loop. Observer tests add a rule of order:
// an observer must be registered and attached to the calling thread's run loop before the
// activation it should report, and its callback runs while that loop runs. Stacking order, input
// focus and the active window are checked separately, because raising a window may change only the
// first.
class AccessibilityTest : public DesktopTest {
 protected:
  Accessibility& ax() { return desktop_->accessibility(); }

  // An element without a window number becomes 0 instead of being dropped, so a comparison with
  // the expected ids fails visibly. The value must hold a list of elements, otherwise std::get
  // throws.
  std::vector<std::uint32_t> window_numbers(const AxValue& value) {
    std::vector<std::uint32_t> out;
    for (const auto& e : std::get<std::vector<AxElement>>(value)) out.push_back(ax().window_number(e).value_or(0));
    return out;
  }

  // Each check reads the window list afresh, and the emptiness test comes first because front() on
  // an empty list is undefined. Unlike a wait on the process, this tells two windows of one
  // process apart.
  bool frontmost_is(Window w) {
    return testing::wait_until(client_->display(), [&] {
      auto rows = desktop_->window_server().window_list(kWindowListOnScreenExcludingDesktop, 0);
      return !rows.empty() && rows.front().number == static_cast<std::int64_t>(w);
    });
  }
};

// Zero and -1 sit just outside the accepted range, which starts at pid 1.
TEST_F(AccessibilityTest, TrustedWithoutAPrompt) {
  EXPECT_TRUE(ax().is_process_trusted());
  EXPECT_TRUE(ax().is_process_trusted_with_prompt());
  EXPECT_FALSE(ax().create_application(0));
  EXPECT_FALSE(ax().create_application(-1));
}

// Bravo is created between the two Alpha windows, so the result shows both the filter by process
// and the order. Activating a1, the older Alpha window, rules out a plain newest-first answer.
TEST_F(AccessibilityTest, WindowsOfAnApplicationFrontToBack) {
  const Window a1 = client_->make_window(window_description("Alpha", 1001, 40, 40));
  const Window b = client_->make_window(window_description("Bravo", 1002, 300, 60));
  const Window a2 = client_->make_window(window_description("Alpha", 1001, 560, 80));
  client_->activate(a1);
  ASSERT_TRUE(frontmost_is(a1));
  auto app = ax().create_application(1001);
  ASSERT_TRUE(app);
  auto windows = ax().copy_attribute(*app, kAxWindowsAttribute);
  ASSERT_TRUE(windows);
  EXPECT_EQ(window_numbers(*windows),
            (std::vector<std::uint32_t>{static_cast<std::uint32_t>(a1), static_cast<std::uint32_t>(a2)}));
  // An application element has no window number; a window element has no windows.
  EXPECT_FALSE(ax().window_number(*app));
  // The element is copied out of the list, so it stays usable apart from the value that held it.
  auto first = std::get<std::vector<AxElement>>(*windows).front();
  EXPECT_FALSE(ax().copy_attribute(first, kAxWindowsAttribute));
  EXPECT_FALSE(ax().copy_attribute(*app, "AXTitle"));
  (void)b;
}

// Alpha has a managed window too, yet its focused window must be absent rather than fall back to
// that one. The wait keeps the queries from running ahead of the window manager.
TEST_F(AccessibilityTest, FocusedWindowOnlyForTheActiveProcess) {
  const Window a = client_->make_window(window_description("Alpha", 1001, 40, 40));
  const Window b = client_->make_window(window_description("Bravo", 1002, 300, 60));
  client_->activate(b);
  ASSERT_TRUE(frontmost_becomes(1002));
  auto bravo = ax().create_application(1002);
  auto focused = ax().copy_attribute(*bravo, kAxFocusedWindowAttribute);
  ASSERT_TRUE(focused);
  EXPECT_EQ(ax().window_number(std::get<AxElement>(*focused)), static_cast<std::uint32_t>(b));
  auto alpha = ax().create_application(1001);
  EXPECT_FALSE(ax().copy_attribute(*alpha, kAxFocusedWindowAttribute));
  (void)a;
}

TEST_F(AccessibilityTest, FullScreenAttributeFollowsTheWindowState) {
  auto full = window_description("Movie", 1005, 0, 0);
  full.fullscreen = true;
  const Window f = client_->make_window(full);
  const Window n = client_->make_window(window_description("Editor", 1006, 300, 60));
  // Looks the window up anew on each call, so it can be polled. An empty result means the window
  // is not listed or has no such attribute, which stays distinct from a real false.
  auto attribute_of = [&](std::int32_t pid, Window w) -> std::optional<bool> {
    auto app = ax().create_application(pid);
    auto windows = ax().copy_attribute(*app, kAxWindowsAttribute);
    for (const auto& e : std::get<std::vector<AxElement>>(*windows)) {
      if (ax().window_number(e) == static_cast<std::uint32_t>(w)) {
        auto value = ax().copy_attribute(e, kAxFullScreenAttribute);
        if (!value) return std::nullopt;
        return std::get<bool>(*value);
      }
    }
    return std::nullopt;
  };
  // The frame of the fullscreen window covers the screen once the manager
  // has applied the state (it does so after mapping).
  auto frame_of_f = [&]() -> std::optional<core::displays::Rect> {
    for (const auto& row : desktop_->window_server().window_list(kWindowListOnScreenExcludingDesktop, 0)) {
      if (row.number == static_cast<std::int64_t>(f)) return row.bounds;
    }
    return std::nullopt;
  };
  // State and frame are tested in one condition, since either may be seen before the other. An
  // empty optional equals neither true nor a rectangle, so a window not yet listed just keeps the
  // wait going.
  EXPECT_TRUE(testing::wait_until(
      client_->display(),
      [&] {
        return attribute_of(1005, f) == true && frame_of_f() == core::displays::Rect{0, 0, 1280, 800};
      }))
      << "fullscreen " << attribute_of(1005, f).value_or(false);
  // Passes only when the attribute exists and is false; an empty optional does not equal false.
  EXPECT_EQ(attribute_of(1006, n), false);
}

// Raising restacks: the window goes on top, while the active window, the
// input focus and _NET_ACTIVE_WINDOW stay the user's.
TEST_F(AccessibilityTest, RaiseRestacksWithoutActivating) {
  const Window a = client_->make_window(window_description("Alpha", 1001, 40, 40));
  const Window b = client_->make_window(window_description("Bravo", 1002, 300, 60));
  client_->activate(b);
  ASSERT_TRUE(frontmost_is(b));
  // A connection of its own counts the changes of the active window.
  Display* watcher = XOpenDisplay(server_->display().c_str());
  ASSERT_NE(watcher, nullptr);
  XSelectInput(watcher, DefaultRootWindow(watcher), PropertyChangeMask);
  // The round trip makes sure the server has taken the event mask before the first raise, so no
  // later change of the property can slip by uncounted.
  XSync(watcher, False);
  const Atom active_atom = XInternAtom(watcher, "_NET_ACTIVE_WINDOW", False);

  auto app = ax().create_application(1001);
  auto windows = ax().copy_attribute(*app, kAxWindowsAttribute);
  ASSERT_TRUE(windows);
  const auto& elements = std::get<std::vector<AxElement>>(*windows);
  ASSERT_EQ(elements.size(), 1u);
  // Repeating the raise covers the case where the window is already on top: it must still succeed
  // and still not activate.
  for (int round = 0; round < 3; ++round) EXPECT_TRUE(ax().perform_action(elements.front(), kAxRaiseAction));
  EXPECT_TRUE(frontmost_is(a));
  EXPECT_EQ(client_->active(), b);
  Window focus = None;
  int revert = 0;
  XGetInputFocus(client_->display(), &focus, &revert);
  // Frames are compared rather than ids, so the focus need not lie on the client window itself.
  EXPECT_EQ(client_->frame_of(focus), client_->frame_of(b));

  // Brings the events the server has already sent into the local queue, so the loop below can
  // drain them without blocking.
  XSync(watcher, False);
  int activations = 0;
  XEvent event;
  while (XPending(watcher) > 0) {
    XNextEvent(watcher, &event);
    // Restacking may change other root properties as well, so only the active-window atom counts.
    if (event.type == PropertyNotify && event.xproperty.atom == active_atom) ++activations;
  }
  XCloseDisplay(watcher);
  EXPECT_EQ(activations, 0);

  // Other actions, application elements and vanished windows fail.
  EXPECT_FALSE(ax().perform_action(elements.front(), "AXPress"));
  EXPECT_FALSE(ax().perform_action(*app, kAxRaiseAction));
  // The element outlives its window and keeps the old id; raising it must report failure.
  client_->destroy_window(a);
  EXPECT_FALSE(ax().perform_action(elements.front(), kAxRaiseAction));
}

// Alpha starts out active, so the three moves are into Bravo from outside, between Bravo's
// windows, and out again.
TEST_F(AccessibilityTest, ObserverReportsFocusMovesWithinItsProcess) {
  const Window a = client_->make_window(window_description("Alpha", 1001, 40, 40));
  const Window b1 = client_->make_window(window_description("Bravo", 1002, 300, 60));
  const Window b2 = client_->make_window(window_description("Bravo", 1002, 560, 80));
  client_->activate(a);
  ASSERT_TRUE(frontmost_becomes(1001));

  std::vector<std::pair<std::uint32_t, std::string>> seen;
  auto observer = ax().create_observer(1002, [&](const AxElement& element, std::string_view notification) {
    // The notification name is copied into a string, because the view need not stay valid once the
    // callback returns.
    seen.emplace_back(ax().window_number(element).value_or(0), std::string(notification));
  });
  ASSERT_TRUE(observer);
  auto app = ax().create_application(1002);
  // Both names are registered on purpose: one focus move must then give a single callback, under
  // the focused-window name. A repeated name, an unknown name and an element of another process
  // each have their own error.
  EXPECT_EQ((*observer)->add_notification(*app, kAxFocusedWindowChangedNotification), kAxErrorSuccess);
  EXPECT_EQ((*observer)->add_notification(*app, kAxMainWindowChangedNotification), kAxErrorSuccess);
  EXPECT_EQ((*observer)->add_notification(*app, kAxMainWindowChangedNotification),
            kAxErrorNotificationAlreadyRegistered);
  EXPECT_EQ((*observer)->add_notification(*app, "AXTitleChanged"), kAxErrorNotificationUnsupported);
  EXPECT_EQ((*observer)->add_notification(*ax().create_application(1001), kAxFocusedWindowChangedNotification),
            kAxErrorIllegalArgument);
  ASSERT_TRUE((*observer)->add_to_current_run_loop());

  auto& loops = desktop_->run_loops();
  client_->activate(b2);
  EXPECT_EQ(loops.run_current_for(2.0), RunLoopResult::HandledSource);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::pair<std::uint32_t, std::string>{static_cast<std::uint32_t>(b2), "AXFocusedWindowChanged"}));

  client_->activate(b1);
  EXPECT_EQ(loops.run_current_for(2.0), RunLoopResult::HandledSource);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].first, static_cast<std::uint32_t>(b1));

  // Focus moving to another process calls nothing, but ends the run loop's
  // pass: the frontmost process changed.
  client_->activate(a);
  EXPECT_EQ(loops.run_current_for(2.0), RunLoopResult::HandledSource);
  EXPECT_EQ(seen.size(), 2u);

  // Off the run loop, nothing is delivered.
  (*observer)->remove_from_run_loop();
  // b2 belongs to the observed process, so this move would have been reported had the observer
  // still been attached.
  client_->activate(b2);
  EXPECT_EQ(loops.run_current_for(0.2), RunLoopResult::TimedOut);
  EXPECT_EQ(seen.size(), 2u);
}

// The manager names the active window in steps (openbox: None, then the
// window): an observer on its own thread's loop reads it once they are over.
TEST_F(AccessibilityTest, ObserverReadsAFocusMoveInStepsOnceAfterTheSteps) {
  const Window b1 = client_->make_window(window_description("Bravo", 1002, 300, 60));
  const Window b2 = client_->make_window(window_description("Bravo", 1002, 560, 80));
  client_->activate(b1);
  ASSERT_TRUE(frontmost_becomes(1002));
  auto recorder = testing::RequestCounter::start(server_->display());
  ASSERT_TRUE(recorder) << recorder.error();
  // These are atomic because the observer thread and the test thread both use them.
  std::atomic<int> seen{0};
  std::atomic<bool> observing{false};
  std::atomic<bool> stop{false};
  auto& loops = desktop_->run_loops();
  // The observer is created, attached and run on one thread, since attaching binds it to the loop
  // of the calling thread.
  std::thread observer_thread([&] {
    auto observer = ax().create_observer(1002, [&](const AxElement&, std::string_view) { ++seen; });
    if (!observer ||
        (*observer)->add_notification(*ax().create_application(1002), kAxFocusedWindowChangedNotification) !=
            kAxErrorSuccess ||
        !(*observer)->add_to_current_run_loop()) {
      // Failed setup raises stop as well, so the wait below ends at once instead of running out
      // its time.
      stop = true;
      return;
    }
    // Set only after attaching, so no activation of the test can come before the observer is
    // ready.
    observing = true;
    while (!stop) loops.run_current_for(0.05);
  });
  EXPECT_TRUE(testing::wait_until(client_->display(), [&] { return observing || stop; }));
  // Collected once the observer is set up, so that connections opened during its setup can be
  // among them.
  const auto ours = testing::process_connections_but(**recorder, client_->display());
  // The callback total must equal the round number, so a second callback for one activation would
  // break the match.
  testing::expect_each_activation_read_once(
      **recorder, *client_, ours, kActiveWindowSettle, b2, b1, [&](int round) { return seen.load() == round; },
      [&] { return observing.load(); });
  EXPECT_TRUE(observing.load());
  // Stop must come before the join or the thread would loop on. The join in turn keeps the
  // captured locals alive until the last callback.
  stop = true;
  observer_thread.join();
}

// Another thread can end a long run-loop pass (the accessibility thread's
// stop does).
TEST_F(AccessibilityTest, AWakeEndsALongRunLoopPass) {
  auto& loops = desktop_->run_loops();
  // Taken here because get_id inside the lambda would name the waker thread instead.
  const auto self = std::this_thread::get_id();
  std::thread waker([&] { loops.wake(self); });
  // The wake may arrive before the pass begins, and must end it even then. The result is the same
  // as for an elapsed time limit.
  EXPECT_EQ(loops.run_current_for(600.0), RunLoopResult::TimedOut);
  waker.join();
}

TEST_F(AccessibilityTest, DestroyedObserverDropsQueuedChanges) {
  const Window a = client_->make_window(window_description("Alpha", 1001, 40, 40));
  const Window b = client_->make_window(window_description("Bravo", 1002, 300, 60));
  client_->activate(a);
  ASSERT_TRUE(frontmost_becomes(1001));
  int calls = 0;
  auto observer = ax().create_observer(1002, [&](const AxElement&, std::string_view) { ++calls; });
  ASSERT_TRUE(observer);
  ASSERT_EQ((*observer)->add_notification(*ax().create_application(1002), kAxFocusedWindowChangedNotification),
            kAxErrorSuccess);
  ASSERT_TRUE((*observer)->add_to_current_run_loop());
  client_->activate(b);
  // Destroyed after the activation but before the loop runs, so a change already queued has no
  // observer left to call.
  observer->reset();
  EXPECT_EQ(desktop_->run_loops().run_current_for(0.2), RunLoopResult::TimedOut);
  EXPECT_EQ(calls, 0);
}

TEST_F(AccessibilityTest, RunLoopWithoutSourcesWaitsAndShutdownEndsIt) {
  auto& loops = desktop_->run_loops();
  EXPECT_EQ(loops.run_current_for(0.0), RunLoopResult::TimedOut);
  EXPECT_EQ(loops.run_current_for(0.05), RunLoopResult::TimedOut);
  // This pass has no time limit, so the join returns only if shutdown ends it, whether shutdown
  // comes before or after the loop is entered.
  std::thread runner([&] { loops.run_current(); });
  desktop_->shutdown();
  runner.join();
  // After shutdown a new pass reports Finished instead of waiting for its second.
  EXPECT_EQ(loops.run_current_for(1.0), RunLoopResult::Finished);
}

// Observers follow one another as the frontmost process changes: the next
// one takes over the connection the last one gave back and reports as well.
TEST_F(AccessibilityTest, ObserversInTurnEachReport) {
  const Window a1 = client_->make_window(window_description("Alpha", 1001, 40, 40));
  const Window a2 = client_->make_window(window_description("Alpha", 1001, 300, 60));
  const Window b = client_->make_window(window_description("Bravo", 1002, 560, 80));
  client_->activate(b);
  ASSERT_TRUE(frontmost_becomes(1002));
  auto& loops = desktop_->run_loops();
  for (int round = 0; round < 3; ++round) {
    // Declared before the observer, so it is destroyed after it and the callback's reference stays
    // valid.
    int seen = 0;
    auto observer = ax().create_observer(1001, [&](const AxElement&, std::string_view) { ++seen; });
    ASSERT_TRUE(observer);
    ASSERT_EQ((*observer)->add_notification(*ax().create_application(1001), kAxFocusedWindowChangedNotification),
              kAxErrorSuccess);
    ASSERT_TRUE((*observer)->add_to_current_run_loop());
    // Rounds 0, 1 and 2 activate a1, a2 and a1.
    client_->activate(round % 2 == 0 ? a1 : a2);
    EXPECT_EQ(loops.run_current_for(2.0), RunLoopResult::HandledSource) << round;
    EXPECT_EQ(seen, 1) << round;
    // Makes Bravo frontmost again, so the next round's move enters Alpha from another process.
    client_->activate(b);
    ASSERT_TRUE(frontmost_becomes(1002));
  }
}

}  // namespace
}  // namespace tessmar::platform::x11
