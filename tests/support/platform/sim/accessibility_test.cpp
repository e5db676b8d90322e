/*
 * Checks the simulated accessibility interface through a SimDesktop holding two applications and
 * three windows. The first tests read attributes and then switch off trust or set faults per
 * process and per window, expecting each failure to stay within its own scope. The later ones
 * follow a notification from the post, through the queue of the thread that registered the
 * observer, to the callback. They rely on the order create, add notifications, add to the run
 * loop, post, run, and on live counts to show that elements and observers are released.
 */
#include "support/platform/sim/accessibility.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "support/platform/sim/manual_loop.hpp"
#include "support/platform/sim/sim_desktop.hpp"

namespace tessmar::platform::sim {
namespace {

constexpr std::int32_t kEditor = 100;
constexpr std::int32_t kChat = 200;

class AxScene : public ::testing::Test {
 protected:
  // Windows added later lie further back, so the order is 11, 21, 12 with a Chat window between
  // the two Editor windows. Window 11 has a readable fullscreen state and 12 has none, which gives
  // the tests both outcomes.
  void SetUp() override {
    ASSERT_TRUE(sim.add_app(SimApp{.pid = kEditor, .owner_name = "Editor"}));
    ASSERT_TRUE(sim.add_app(SimApp{.pid = kChat, .owner_name = "Chat"}));
    ASSERT_TRUE(sim.add_window(SimWindow{.wid = 11, .pid = kEditor, .ax_full_screen = true}));
    ASSERT_TRUE(sim.add_window(SimWindow{.wid = 21, .pid = kChat}));
    ASSERT_TRUE(sim.add_window(SimWindow{.wid = 12, .pid = kEditor, .ax_full_screen = std::nullopt}));
  }

  Accessibility& ax() { return sim.accessibility(); }

  // Returns an empty list when the read fails as well as when there are no windows. A listed
  // window whose number cannot be read stays in the list as an empty entry.
  std::vector<std::optional<std::uint32_t>> window_numbers(const AxElement& app) {
    std::vector<std::optional<std::uint32_t>> out;
    auto v = ax().copy_attribute(app, kAxWindowsAttribute);
    if (!v) return out;
    for (const auto& e : std::get<std::vector<AxElement>>(*v)) out.push_back(ax().window_number(e));
    return out;
  }

  ManualLoop loop;
  // Built from loop, so it must be declared after it and is destroyed before it.
  SimDesktop sim{loop};
};

TEST_F(AxScene, AttributesOfApplicationsAndWindows) {
  auto app = ax().create_application(kEditor);
  ASSERT_TRUE(app);
  EXPECT_EQ(window_numbers(*app), (std::vector<std::optional<std::uint32_t>>{11u, 12u}));

  auto focused = ax().copy_attribute(*app, kAxFocusedWindowAttribute);
  ASSERT_TRUE(focused);
  const auto& window = std::get<AxElement>(*focused);
  // No focus has been set yet, so the answer is the process's frontmost on-screen window.
  EXPECT_EQ(ax().window_number(window), 11u);
  auto full = ax().copy_attribute(window, kAxFullScreenAttribute);
  ASSERT_TRUE(full);
  ASSERT_TRUE(std::holds_alternative<bool>(*full));
  EXPECT_TRUE(std::get<bool>(*full));

  // Window 12 is behind 11, so the next read can only give 12 if the set focus wins over the
  // window order. Focusing also makes its process frontmost, as checked below.
  ASSERT_TRUE(sim.focus_window(12));
  auto now = ax().copy_attribute(*app, kAxFocusedWindowAttribute);
  ASSERT_TRUE(now);
  EXPECT_EQ(ax().window_number(std::get<AxElement>(*now)), 12u);
  // Window 12's fullscreen state cannot be read.
  EXPECT_FALSE(ax().copy_attribute(std::get<AxElement>(*now), kAxFullScreenAttribute));
  EXPECT_EQ(sim.window_server().frontmost_pid(), kEditor);
  // One read succeeded for window 11 and one failed for window 12; both count.
  EXPECT_EQ(sim.ax_reads(kAxFullScreenAttribute), 2u);
}

TEST_F(AxScene, WithoutTrustNothingReads) {
  sim.set_trusted(false);
  EXPECT_FALSE(ax().is_process_trusted());
  EXPECT_FALSE(ax().is_process_trusted_with_prompt());
  // Two trust checks were made, but only the one with a prompt adds to the count.
  EXPECT_EQ(sim.prompts_shown(), 1);
  auto app = ax().create_application(kEditor);
  ASSERT_TRUE(app);  // the element itself can be made
  EXPECT_FALSE(ax().copy_attribute(*app, kAxWindowsAttribute));
  auto observer = ax().create_observer(kEditor, [](const AxElement&, std::string_view) {});
  ASSERT_FALSE(observer);
  EXPECT_EQ(observer.error(), kAxErrorAPIDisabled);

  sim.set_trusted(true);
  EXPECT_TRUE(ax().is_process_trusted_with_prompt());
  EXPECT_EQ(sim.prompts_shown(), 1);  // no prompt while trusted
}

TEST_F(AxScene, PerProcessFaults) {
  AxProcessFaults faults;
  faults.element_fails = true;
  sim.set_ax_faults(kChat, faults);
  EXPECT_FALSE(ax().create_application(kChat));

  // Cleared first, so that the observer error is the only fault in force.
  faults = {};
  faults.observer_error = kAxErrorCannotComplete;
  sim.set_ax_faults(kChat, faults);
  auto observer = ax().create_observer(kChat, [](const AxElement&, std::string_view) {});
  ASSERT_FALSE(observer);
  EXPECT_EQ(observer.error(), kAxErrorCannotComplete);

  // Clearing again lets the element and the observer be created, leaving one refused notification
  // name and failing reads.
  faults = {};
  faults.notification_errors[std::string(kAxMainWindowChangedNotification)] = kAxErrorNotificationUnsupported;
  faults.attributes_fail = true;
  sim.set_ax_faults(kChat, faults);
  auto app = ax().create_application(kChat);
  auto ok = ax().create_observer(kChat, [](const AxElement&, std::string_view) {});
  ASSERT_TRUE(ok);
  // The fault is tied to one name, so another name still registers, and failing attribute reads do
  // not get in its way.
  EXPECT_EQ((*ok)->add_notification(*app, kAxFocusedWindowChangedNotification), kAxErrorSuccess);
  EXPECT_EQ((*ok)->add_notification(*app, kAxMainWindowChangedNotification), kAxErrorNotificationUnsupported);
  EXPECT_FALSE(ax().copy_attribute(*app, kAxWindowsAttribute));
}

TEST_F(AxScene, WindowLevelFaults) {
  sim.edit_window(12, [](SimWindow& w) {
    w.ax_number_readable = false;
    w.ax_raise_fails = true;
  });
  // With 11 unlisted and 21 belonging to Chat, the single entry left in the list must be window
  // 12.
  sim.edit_window(11, [](SimWindow& w) { w.ax_listed = false; });
  auto app = ax().create_application(kEditor);
  auto v = ax().copy_attribute(*app, kAxWindowsAttribute);
  const auto& list = std::get<std::vector<AxElement>>(*v);
  ASSERT_EQ(list.size(), 1u);
  // The window is still listed; only its number is unreadable and raising it fails.
  EXPECT_FALSE(ax().window_number(list[0]));
  EXPECT_FALSE(ax().perform_action(list[0], kAxRaiseAction));
  EXPECT_FALSE(ax().window_number(*app));  // an application is not a window
}

TEST_F(AxScene, ElementsAreReleasedWithTheirLastCopy) {
  {
    auto app = ax().create_application(kEditor);
    auto v = ax().copy_attribute(*app, kAxWindowsAttribute);
    // One application element plus one each for windows 11 and 12, all held by app and v until the
    // block ends.
    EXPECT_EQ(sim.live_elements(), 3);
  }
  EXPECT_EQ(sim.live_elements(), 0);
}

// A thread that owns an observer and runs its run loop, like the
// accessibility focus thread.
TEST_F(AxScene, NotificationsRunOnTheRegisteringThreadsRunLoop) {
  // Guards seen and callback_thread, which the callback writes on the focus thread.
  std::mutex m;
  std::vector<std::pair<std::optional<std::uint32_t>, std::string>> seen;
  std::thread::id callback_thread;
  std::thread::id observer_thread;
  // Set once the observer is registered and on its run loop; a post before that would reach
  // nobody.
  std::atomic<bool> ready = false;
  std::atomic<bool> stop = false;

  // The observer is a local of this thread's function, so it is released when the thread ends,
  // which the last check counts on.
  std::thread focus([&] {
    observer_thread = std::this_thread::get_id();
    auto app = ax().create_application(kEditor);
    auto observer = ax().create_observer(kEditor, [&](const AxElement& e, std::string_view name) {
      std::lock_guard lock(m);
      callback_thread = std::this_thread::get_id();
      seen.emplace_back(ax().window_number(e), std::string(name));
    });
    ASSERT_TRUE(observer);
    EXPECT_EQ((*observer)->add_notification(*app, kAxFocusedWindowChangedNotification), kAxErrorSuccess);
    EXPECT_EQ((*observer)->add_notification(*app, kAxMainWindowChangedNotification), kAxErrorSuccess);
    EXPECT_EQ((*observer)->add_notification(*app, kAxMainWindowChangedNotification),
              kAxErrorNotificationAlreadyRegistered);
    EXPECT_TRUE((*observer)->add_to_current_run_loop());
    ready = true;
    while (!stop) {
      // Waits in slices of 0.05 seconds so that stop is noticed soon even when no notification
      // arrives.
      if (sim.run_loops().run_current_for(0.05) == RunLoopResult::Finished) break;
    }
  });
  while (!ready) std::this_thread::yield();

  // The refused second registration leaves no duplicate, so each name is listed once.
  EXPECT_EQ(sim.observed_notifications(kEditor),
            (std::vector<std::string>{"AXFocusedWindowChanged", "AXMainWindowChanged"}));
  // The result is the number of observers reached: 1 for a registered name, 0 for another process
  // or a name that was not registered.
  EXPECT_EQ(sim.post_ax_notification(kEditor, kAxFocusedWindowChangedNotification, 12u), 1u);
  EXPECT_EQ(sim.post_ax_notification(kEditor, kAxMainWindowChangedNotification, std::nullopt), 1u);
  EXPECT_EQ(sim.post_ax_notification(kChat, kAxFocusedWindowChangedNotification, 21u), 0u);
  EXPECT_EQ(sim.post_ax_notification(kEditor, "AXTitleChanged", 12u), 0u);
  // Waits for the queued notifications; without it, stop could end the thread before both
  // callbacks had run.
  ASSERT_TRUE(sim.settle());
  stop = true;
  focus.join();

  std::lock_guard lock(m);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (std::pair<std::optional<std::uint32_t>, std::string>{12u, "AXFocusedWindowChanged"}));
  EXPECT_EQ(seen[1].first, std::nullopt);  // an element without a window number
  EXPECT_EQ(seen[1].second, "AXMainWindowChanged");
  EXPECT_EQ(callback_thread, observer_thread);
  EXPECT_EQ(sim.observer_count(kEditor), 0u);  // released with the thread
}

TEST_F(AxScene, ARunLoopReturnsAfterOneHandledSource) {
  auto app = ax().create_application(kEditor);
  // A plain int is enough, because the callback runs on this same thread inside run_current_for.
  int calls = 0;
  auto observer = ax().create_observer(kEditor, [&](const AxElement&, std::string_view) { ++calls; });
  ASSERT_TRUE(observer);
  (*observer)->add_notification(*app, kAxFocusedWindowChangedNotification);
  (*observer)->add_to_current_run_loop();
  sim.post_ax_notification(kEditor, kAxFocusedWindowChangedNotification, 11u);
  // Both posts are queued before the loop runs, so the two calls below show that each run handles
  // just one of them.
  sim.post_ax_notification(kEditor, kAxFocusedWindowChangedNotification, 12u);
  EXPECT_EQ(sim.run_loops().run_current_for(0.1), RunLoopResult::HandledSource);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(sim.run_loops().run_current_for(0.1), RunLoopResult::HandledSource);
  EXPECT_EQ(calls, 2);
  // Zero seconds polls without waiting, and the queue is empty by now.
  EXPECT_EQ(sim.run_loops().run_current_for(0), RunLoopResult::TimedOut);
}

TEST_F(AxScene, ARemovedOrReleasedObserverGetsNothingMore) {
  auto app = ax().create_application(kEditor);
  int calls = 0;
  auto observer = ax().create_observer(kEditor, [&](const AxElement&, std::string_view) { ++calls; });
  (*observer)->add_notification(*app, kAxFocusedWindowChangedNotification);
  (*observer)->add_to_current_run_loop();

  sim.post_ax_notification(kEditor, kAxFocusedWindowChangedNotification, 11u);
  (*observer)->remove_from_run_loop();  // the queued notification is dropped
  EXPECT_EQ(sim.run_loops().run_current_for(0), RunLoopResult::TimedOut);
  // Off the run loop the observer is not reached, though its notification name is still
  // registered.
  EXPECT_EQ(sim.post_ax_notification(kEditor, kAxFocusedWindowChangedNotification, 11u), 0u);

  (*observer)->add_to_current_run_loop();
  // Only the run loop was added again; this post is queued through the registration made at the
  // start.
  sim.post_ax_notification(kEditor, kAxFocusedWindowChangedNotification, 11u);
  observer->reset();  // released with a notification queued
  EXPECT_EQ(sim.run_loops().run_current_for(0), RunLoopResult::TimedOut);
  // Covers both ways of dropping a queued notification: leaving the run loop and releasing the
  // observer.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(sim.observer_count(kEditor), 0u);
}

TEST_F(AxScene, ShutdownEndsTheRunLoops) {
  // Runs without a time limit, so the join below returns only if shutdown ends the loop, whether
  // it has started by then or not.
  std::thread t([&] { sim.run_loops().run_current(); });
  sim.shutdown();
  t.join();
  // A loop started after shutdown also finishes, instead of waiting out its 10 seconds.
  EXPECT_EQ(sim.run_loops().run_current_for(10), RunLoopResult::Finished);
}

}  // namespace
}  // namespace tessmar::platform::sim
