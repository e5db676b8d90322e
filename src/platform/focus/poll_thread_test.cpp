// The polling thread sends a snapshot every period until a send fails.
#include "platform/focus/poll_thread.hpp"

#include <gtest/gtest.h>

#include "log/log.hpp"
#include "platform/focus/engine_sender.hpp"
#include "support/patience.hpp"
#include "support/platform/focus/focus_scene.hpp"
#include "threads/named_thread.hpp"

namespace tessmar::platform::focus {
namespace {

using namespace std::chrono_literals;
using test::EventQueue;
using test::Scene;

// Runs the polling thread over two applications: Editor's window 1 at x 0 lies on "left", Mail's
// window 2 at x 1100 on "right", so the display id shows which window a snapshot described.
// TearDown waits for the thread's end because the detached thread still sends into `queue`.
class PollThread : public ::testing::Test {
 protected:
  void SetUp() override {
    log::set_stdout_enabled(false);
    scene.app(100, "Editor");
    scene.app(200, "Mail");
    scene.window(1, 100, {0, 0, 500, 400});
    scene.window(2, 200, {1100, 0, 500, 400});
    scene.desktop.set_frontmost(100);
  }
  void TearDown() override {
    if (control) {
      control->request_stop();
      EXPECT_TRUE(control->wait_ended(tessmar::testing::kPatience));
    }
  }

  Scene scene;
  std::shared_ptr<const FocusSources> sources = std::make_shared<FocusSources>(scene.desktop);
  std::shared_ptr<SharedDisplays> displays = make_shared_displays(test::two_displays());
  EventQueue queue;
  std::shared_ptr<ThreadControl> control;
};

TEST_F(PollThread, DeliversFocusChanges) {
  control = start_polling(sources, queue.sender(), displays, 5ms);
  auto first = queue.pop_focused(1);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->display_id, "left");

  ASSERT_TRUE(scene.desktop.focus_window(2));
  auto second = queue.pop_focused(2);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->owner_name, "Mail");
  EXPECT_EQ(second->display_id, "right");

  // The display list is read again before every snapshot.
  displays->replace({test::display("only", {0, 0, 3000, 1000})});
  bool moved = false;
  // Snapshots made with the old list may still be queued, so several are passed over before "only"
  // has to appear. Window 2 spans x 1100 to 1600, which lies inside the new display's 0 to 3000.
  for (int i = 0; i < 100 && !moved; ++i) {
    auto next = queue.pop_focused(2);
    ASSERT_TRUE(next);
    moved = next->display_id == "only";
  }
  EXPECT_TRUE(moved);
}

TEST_F(PollThread, EndsWhenTheSendFails) {
  control = start_polling(sources, queue.sender(), displays, 5ms);
  // Taking one event first shows that the thread was running, so its end is due to the failed
  // send.
  ASSERT_TRUE(queue.pop());
  queue.close();
  EXPECT_TRUE(control->wait_ended(tessmar::testing::kPatience));
}

TEST_F(PollThread, EndsOnRequestWithoutWaitingForThePeriod) {
  // With ten minutes between snapshots, the thread can end in time only if the stop request cuts
  // the wait short. The empty queue then shows that no further snapshot was sent on the way out.
  control = start_polling(sources, queue.sender(), displays, 10min);
  ASSERT_TRUE(queue.pop());
  control->request_stop();
  EXPECT_TRUE(control->wait_ended(tessmar::testing::kPatience));
  EXPECT_EQ(queue.size(), 0u);
}

TEST_F(PollThread, SendsOnTheEngineChannelAndEndsWhenTheEngineIsGone) {
  auto [sender, receiver] = engine_channel::make_msg_channel();
  control = start_polling(sources, engine_focus_sender(std::move(sender)), displays, 5ms);
  auto msg = receiver.receive_for(tessmar::testing::kPatience);
  ASSERT_TRUE(msg);
  const auto* focus = std::get_if<engine_channel::PlatformMsg::Focus>(&msg->value);
  ASSERT_NE(focus, nullptr);
  ASSERT_NE(test::focused_info(focus->event), nullptr);
  EXPECT_EQ(test::focused_info(focus->event)->wid, 1u);
  { auto gone = std::move(receiver); }
  EXPECT_TRUE(control->wait_ended(tessmar::testing::kPatience));
}

// With a window server that announces its changes the thread sleeps between
// them: a snapshot follows each change, none comes while nothing changes.
TEST_F(PollThread, SnapshotsFollowAnnouncedChanges) {
  test::CountingDesktop counting{scene.desktop};
  counting.announce_changes();
  auto announced = std::make_shared<FocusSources>(counting);
  control = start_polling(announced, queue.sender(), displays, 1ms);
  ASSERT_TRUE(queue.pop_focused(1));
  // The thread reaches this wait only after its send and the 1 ms period, so an empty queue now
  // means that it sleeps, not that it has yet to send.
  ASSERT_TRUE(test::eventually([&] { return counting.change_waits.load() >= 1; }));
  EXPECT_EQ(queue.size(), 0u);

  ASSERT_TRUE(scene.desktop.focus_window(2));
  // Announced only after the focus has moved. The other way round, the thread could take its
  // snapshot of the old state and go back to sleep.
  counting.announce();
  auto after = queue.pop_focused(2);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->owner_name, "Mail");
  // The second wait proves that one announcement led to one snapshot and then to sleep again.
  ASSERT_TRUE(test::eventually([&] { return counting.change_waits.load() >= 2; }));
  EXPECT_EQ(queue.size(), 0u);

  // A stop ends the wait for a change at once.
  control->request_stop();
  EXPECT_TRUE(control->wait_ended(tessmar::testing::kPatience));
}

// A move of the frontmost window is followed at once, without waiting for
// the period that spaces the snapshots of other changes.
TEST_F(PollThread, AFocusChangeIsFollowedWithoutWaitingForThePeriod) {
  test::CountingDesktop counting{scene.desktop};
  counting.announce_changes();
  auto announced = std::make_shared<FocusSources>(counting);
  // The period is far longer than the 2 seconds pop_focused waits, so the second snapshot can
  // arrive in time only through the wait for a focus change.
  control = start_polling(announced, queue.sender(), displays, 10min);
  ASSERT_TRUE(queue.pop_focused(1));
  // Makes sure that the thread is past its first snapshot and has entered the focus wait before
  // the focus moves.
  ASSERT_TRUE(test::eventually([&] { return counting.focus_waits.load() >= 1; }));

  ASSERT_TRUE(scene.desktop.focus_window(2));
  counting.announce_focus();
  auto after = queue.pop_focused(2);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->owner_name, "Mail");

  // A stop ends the wait at once.
  control->request_stop();
  EXPECT_TRUE(control->wait_ended(tessmar::testing::kPatience));
}

TEST_F(PollThread, RunsUnderItsName) {
  std::mutex mutex;
  std::string name;
  control = start_polling(
      sources,
      [&](core::engine::FocusEvent) {
        std::lock_guard lock(mutex);
        name = threads::current_thread_name();
        // Answering false ends the thread after its first snapshot, so once wait_ended returns the
        // name has been written.
        return false;
      },
      displays, 5ms);
  ASSERT_TRUE(control->wait_ended(tessmar::testing::kPatience));
  std::lock_guard lock(mutex);
  // The system keeps the first 15 bytes of "tessmar-focus-poll".
  EXPECT_EQ(name, "tessmar-focus-p");
}

}  // namespace
}  // namespace tessmar::platform::focus
