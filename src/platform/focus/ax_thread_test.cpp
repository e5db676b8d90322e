// The accessibility thread observes the frontmost application and sends a
// hinted snapshot for each of its notifications.
#include "platform/focus/ax_thread.hpp"

#include <gtest/gtest.h>

#include "platform/focus/log_target.hpp"
#include "support/log_capture.hpp"
#include "support/patience.hpp"
#include "support/platform/focus/focus_scene.hpp"
#include "threads/named_thread.hpp"

namespace tessmar::platform::focus {
namespace {

using namespace std::chrono_literals;
using test::EventQueue;
using test::eventually;
using test::Scene;

// The tests below spell these pids out in the log lines they expect (100, 200 and 300), so a
// changed value has to be changed there too.
constexpr std::int32_t kEditor = 100;
constexpr std::int32_t kMail = 200;
constexpr std::int32_t kNotes = 300;

// Runs the accessibility thread against a simulated desktop with a 5 ms run slice. Each test sets
// the frontmost process, starts the thread and waits with observed() before it posts a
// notification, because a notification posted earlier would find no observer. TearDown ends the
// thread before the members go: its sender points at `queue` and its sources refer to `counting`.
class AxThread : public ::testing::Test {
 protected:
  void SetUp() override {
    log::set_stdout_enabled(false);
    scene.app(kEditor, "Editor");
    scene.app(kMail, "Mail");
    scene.app(kNotes, "Notes");
    // Windows are added front to back, so Editor's window 1 lies in front of its window 2. A
    // snapshot without a hint therefore answers 1 for Editor, and an answer of 2 proves that the
    // hint was used.
    scene.window(1, kEditor, {0, 0, 500, 400});
    scene.window(2, kEditor, {50, 50, 500, 400});
    scene.window(3, kMail, {1100, 0, 500, 400});
    scene.window(4, kNotes, {1200, 0, 500, 400});
  }
  void TearDown() override { stop(); }

  void start() { control = start_ax(sources, queue.sender(), displays, 5ms); }
  // The thread is detached and cannot be joined, so its end is awaited through the control.
  // Resetting the control makes TearDown's call do nothing after a test that stopped the thread
  // itself.
  void stop() {
    if (!control) return;
    control->request_stop();
    EXPECT_TRUE(control->wait_ended(tessmar::testing::kPatience));
    control.reset();
  }
  // Waits until the process is observed for both notifications.
  bool observed(std::int32_t pid) {
    // Compares the complete list, so a process with just one of the two registrations in place
    // does not count as observed yet.
    return eventually([&] {
      return scene.desktop.observed_notifications(pid) ==
             std::vector<std::string>{"AXFocusedWindowChanged", "AXMainWindowChanged"};
    });
  }
  // Lets the thread run a few whole passes (it reads the frontmost process
  // at the top of each).
  void let_run() {
    // Three reads guarantee two finished passes. Called when the count is 7, it waits for 10:
    // reads 8 and 9 both saw the state set before the call, and read 10 starts only after their
    // passes are over.
    const int from = counting.frontmost_reads;
    ASSERT_TRUE(eventually([&] { return counting.frontmost_reads >= from + 3; }));
  }

  Scene scene;
  // Declared after `scene`, which it wraps, and before `sources`, which keeps a reference to it;
  // members are destroyed in reverse order, so each goes before what it refers to.
  test::CountingDesktop counting{scene.desktop};
  std::shared_ptr<const FocusSources> sources = std::make_shared<FocusSources>(counting);
  std::shared_ptr<SharedDisplays> displays = make_shared_displays(test::two_displays());
  EventQueue queue;
  testing::LogCapture capture;
  std::shared_ptr<ThreadControl> control;
};

TEST_F(AxThread, NotificationGivesASnapshotHintedWithItsWindow) {
  scene.desktop.set_frontmost(kEditor);
  start();
  ASSERT_TRUE(observed(kEditor));
  ASSERT_EQ(scene.desktop.post_ax_notification(kEditor, kAxFocusedWindowChangedNotification, 2), 1u);
  auto event = queue.pop();
  ASSERT_TRUE(event);
  ASSERT_NE(test::focused_info(*event), nullptr);
  // Window 2 is behind window 1: only the hint makes it the focused one.
  EXPECT_EQ(test::focused_info(*event)->wid, 2u);

  // The main-window notification takes the same route and is hinted in the same way.
  ASSERT_EQ(scene.desktop.post_ax_notification(kEditor, kAxMainWindowChangedNotification, 2), 1u);
  event = queue.pop();
  ASSERT_TRUE(event && test::focused_info(*event));
  EXPECT_EQ(test::focused_info(*event)->wid, 2u);
}

TEST_F(AxThread, NotificationWithoutAUsableWindowNumberHasNoHint) {
  scene.desktop.set_frontmost(kEditor);
  scene.desktop.edit_window(2, [](sim::SimWindow& w) { w.ax_number_readable = false; });
  start();
  ASSERT_TRUE(observed(kEditor));
  // Three ways to have no hint: no window number, the number 0, and window 2, whose number was
  // made unreadable above. Each falls back to Editor's front window 1; a hint that slipped through
  // for window 2 would give 2, as in the test before.
  for (std::optional<std::uint32_t> wid :
       {std::optional<std::uint32_t>(), std::optional<std::uint32_t>(0u), std::optional<std::uint32_t>(2u)}) {
    ASSERT_EQ(scene.desktop.post_ax_notification(kEditor, kAxFocusedWindowChangedNotification, wid), 1u);
    auto event = queue.pop();
    ASSERT_TRUE(event && test::focused_info(*event));
    EXPECT_EQ(test::focused_info(*event)->wid, 1u);
  }
}

TEST_F(AxThread, ObserverFollowsTheFrontmostApplication) {
  scene.desktop.set_frontmost(kEditor);
  start();
  ASSERT_TRUE(observed(kEditor));

  scene.desktop.set_frontmost(kMail);
  ASSERT_TRUE(observed(kMail));
  // The old observer is released; its notifications no longer arrive.
  EXPECT_EQ(scene.desktop.observer_count(kEditor), 0u);
  // The 0 says that no observer took the notification, so nothing can reach the queue from Editor
  // any more.
  EXPECT_EQ(scene.desktop.post_ax_notification(kEditor, kAxFocusedWindowChangedNotification, 1), 0u);

  // Nothing frontmost: the last observer stays; the same application again
  // registers nothing new.
  scene.desktop.set_frontmost(-1);
  // Nothing visible happens when the observer is meant to stay, so the checks wait for whole
  // passes; made at once, they could succeed before the thread had seen the change.
  let_run();
  EXPECT_EQ(scene.desktop.observer_count(kMail), 1u);
  EXPECT_EQ(scene.desktop.post_ax_notification(kMail, kAxFocusedWindowChangedNotification, 3), 1u);
  scene.desktop.set_frontmost(kMail);
  let_run();
  // The number of observers in place would be 1 even if Mail's had been dropped and made again;
  // the number of creations tells the two apart.
  EXPECT_EQ(counting.observers_created(kMail), 1);
  EXPECT_EQ(scene.desktop.observer_count(kMail), 1u);

  stop();
  // stop() has waited for the thread's end, so this count is read after the thread let go of its
  // last observer.
  EXPECT_EQ(scene.desktop.observer_count(kMail), 0u);
}

TEST_F(AxThread, FailedObserverIsLoggedOnceAndRetriedOnlyAfterAnotherApplication) {
  sim::AxProcessFaults faults;
  faults.observer_error = kAxErrorCannotComplete;
  scene.desktop.set_ax_faults(kMail, faults);
  scene.desktop.set_frontmost(kMail);
  start();
  const std::string warning = "AXObserverCreate failed for pid 200: error -25204";
  ASSERT_TRUE(eventually([&] { return capture.count(warning) == 1; }));
  // At 5 ms a slice, a thread that forgot the failure would try and log again within these passes.
  let_run();
  // Nothing frontmost (-1) does not count as another application, so coming back to Mail from it
  // brings neither a new attempt nor a second warning.
  scene.desktop.set_frontmost(-1);
  let_run();
  scene.desktop.set_frontmost(kMail);
  let_run();
  EXPECT_EQ(capture.count(warning), 1u);
  // Failed attempts are counted too: 1 here is the failed one, and the 2 further down adds the one
  // that succeeded.
  EXPECT_EQ(counting.observers_created(kMail), 1);

  // Mended meanwhile: tried again once another application was frontmost.
  scene.desktop.set_ax_faults(kMail, {});
  scene.desktop.set_frontmost(kEditor);
  ASSERT_TRUE(observed(kEditor));
  scene.desktop.set_frontmost(kMail);
  ASSERT_TRUE(observed(kMail));
  EXPECT_EQ(counting.observers_created(kMail), 2);
  EXPECT_EQ(capture.count(warning), 1u);
  const auto lines = capture.messages_of(kLogTarget);
  // Checks the entire message under the focus module's own log target, whereas capture.count()
  // also matches a part of a line.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), warning), 1);
}

TEST_F(AxThread, FailedElementIsLoggedOnce) {
  sim::AxProcessFaults faults;
  faults.element_fails = true;
  scene.desktop.set_ax_faults(kNotes, faults);
  scene.desktop.set_frontmost(kNotes);
  start();
  ASSERT_TRUE(eventually([&] { return capture.count("AXUIElementCreateApplication failed for pid 300") == 1; }));
  let_run();
  EXPECT_EQ(capture.count("AXUIElementCreateApplication failed for pid 300"), 1u);
  // The application element comes first; without it no observer is even attempted.
  EXPECT_EQ(counting.observers_created(kNotes), 0);
}

TEST_F(AxThread, FailedRegistrationIsLoggedAndTheOtherStillWorks) {
  sim::AxProcessFaults faults;
  // Only the main-window registration fails. The observer has to be kept for the focused-window
  // one, which still delivers hinted snapshots.
  faults.notification_errors["AXMainWindowChanged"] = kAxErrorNotificationUnsupported;
  scene.desktop.set_ax_faults(kEditor, faults);
  scene.desktop.set_frontmost(kEditor);
  start();
  ASSERT_TRUE(eventually([&] {
    return capture.count("AXObserverAddNotification(AXMainWindowChanged) failed for pid 100: error -25207") == 1;
  }));
  ASSERT_TRUE(eventually([&] {
    return scene.desktop.observed_notifications(kEditor) == std::vector<std::string>{"AXFocusedWindowChanged"};
  }));
  ASSERT_EQ(scene.desktop.post_ax_notification(kEditor, kAxFocusedWindowChangedNotification, 2), 1u);
  auto event = queue.pop();
  ASSERT_TRUE(event && test::focused_info(*event));
  EXPECT_EQ(test::focused_info(*event)->wid, 2u);
}

// The failure is remembered per frontmost application: Editor logs once, the switch to Mail logs
// once more, and further passes over Mail add nothing.
TEST_F(AxThread, WithoutTrustNothingIsObservedAndEachChangeLogsOnce) {
  scene.desktop.set_trusted(false);
  scene.desktop.set_frontmost(kEditor);
  start();
  ASSERT_TRUE(eventually([&] { return capture.count("AXObserverCreate failed for pid 100: error -25211") == 1; }));
  scene.desktop.set_frontmost(kMail);
  ASSERT_TRUE(eventually([&] { return capture.count("AXObserverCreate failed for pid 200: error -25211") == 1; }));
  let_run();
  // The shortened text matches the lines of both pids, so 2 is the total for the whole test.
  EXPECT_EQ(capture.count("AXObserverCreate failed"), 2u);
}

TEST_F(AxThread, KeepsRunningWhenTheEngineIsGone) {
  scene.desktop.set_frontmost(kEditor);
  start();
  ASSERT_TRUE(observed(kEditor));
  // A closed queue answers false to every send. The polling thread ends on that; this one ignores
  // it and goes on.
  queue.close();
  ASSERT_EQ(scene.desktop.post_ax_notification(kEditor, kAxFocusedWindowChangedNotification, 2), 1u);
  ASSERT_TRUE(scene.desktop.settle());
  EXPECT_FALSE(control->ended());
  scene.desktop.set_frontmost(kMail);
  // Registering with Mail shows that the loop still turns, which a control that has not ended
  // would not prove by itself.
  EXPECT_TRUE(observed(kMail));
}

TEST_F(AxThread, EndsWhenTheRunLoopFinishes) {
  scene.desktop.set_frontmost(kEditor);
  start();
  ASSERT_TRUE(observed(kEditor));
  // No stop is requested here: the backend's run loop finishing is what ends the thread.
  scene.desktop.shutdown();
  EXPECT_TRUE(control->wait_ended(tessmar::testing::kPatience));
}

TEST_F(AxThread, RunsUnderItsName) {
  std::mutex mutex;
  std::string name;
  scene.desktop.set_frontmost(kEditor);
  // The sender is called on the accessibility thread itself, so the name it reads is that thread's
  // and not the test's.
  control = start_ax(
      sources,
      [&](core::engine::FocusEvent) {
        std::lock_guard lock(mutex);
        name = threads::current_thread_name();
        return true;
      },
      displays, 5ms);
  ASSERT_TRUE(observed(kEditor));
  ASSERT_EQ(scene.desktop.post_ax_notification(kEditor, kAxFocusedWindowChangedNotification, 1), 1u);
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(mutex);
    return !name.empty();
  }));
  std::lock_guard lock(mutex);
  // The system keeps 15 bytes of a thread name, and "tessmar-focus-ax" has 16, so the final "x" is
  // lost.
  EXPECT_EQ(name, "tessmar-focus-a");
}

TEST(AxCallback, NullContextDoesNothing) {
  Scene scene;
  auto element = scene.desktop.accessibility().create_application(1);
  ASSERT_TRUE(element);
  // Passes by returning at all: the context must be checked before its sources or sender are
  // touched.
  ax_callback(nullptr, *element, kAxFocusedWindowChangedNotification);
}

}  // namespace
}  // namespace tessmar::platform::focus
