// The engine channel: order, disconnection, closing, and one-shot replies.
#include "platform/engine_channel/channel.hpp"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine_channel/reply.hpp"
#include "support/patience.hpp"

namespace tessmar::platform::engine_channel {
namespace {

using namespace std::chrono_literals;

TEST(Channel, DeliversInOrderFromManySenders) {
  auto [sender, receiver] = make_channel<int>();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Each thread owns a copy of the sender, so four senders push into one queue.
    threads.emplace_back([s = sender, t] {
      // The value carries its origin: thread 3 sends 3042 as its item 42, and the reader gets both
      // back with / 1000 and % 1000.
      for (int i = 0; i < 100; ++i) ASSERT_TRUE(s.send(t * 1000 + i));
    });
  }
  // With all threads joined, the 400 values are already queued and no receive below has to wait.
  for (auto& th : threads) th.join();
  // Starts below the first index, so that item 0 passes the greater-than check.
  std::vector<int> last(4, -1);
  for (int n = 0; n < 400; ++n) {
    auto v = receiver.receive();
    ASSERT_TRUE(v);
    const int t = *v / 1000;
    EXPECT_GT(*v % 1000, last[t]);  // each sender's values keep their order
    last[t] = *v % 1000;
  }
  EXPECT_FALSE(receiver.try_receive());
}

TEST(Channel, ReceiveBlocksUntilAValueArrives) {
  auto [sender, receiver] = make_channel<std::string>();
  std::thread later([s = sender] {
    // Gives the main thread time to start waiting. If it is slower than that, the value is already
    // queued and the test still holds.
    std::this_thread::sleep_for(20ms);
    s.send("late");
  });
  EXPECT_EQ(receiver.receive(), "late");
  later.join();
}

TEST(Channel, SendFailsOnceTheReceiverIsGone) {
  auto [sender, receiver] = make_channel<int>();
  EXPECT_TRUE(sender.connected());
  { auto gone = std::move(receiver); }
  // Destroying the moved-to receiver marks the receiving end as gone, which each send checks under
  // the lock.
  EXPECT_FALSE(sender.send(1));
  EXPECT_FALSE(sender.connected());
}

TEST(Channel, ReceiveEndsWhenEverySenderIsGoneAndTheQueueIsEmpty) {
  auto [sender, receiver] = make_channel<int>();
  // A copy counts as a second sender, so the channel stays connected until both are destroyed.
  auto copy = sender;
  sender.send(7);
  { auto a = std::move(sender); }
  { auto b = std::move(copy); }
  EXPECT_EQ(receiver.receive(), 7);  // queued values still arrive
  // Returns at once because the sender count is 0; with a sender left, this would block forever.
  EXPECT_EQ(receiver.receive(), std::nullopt);
}

TEST(Channel, CloseEndsReceiveAndFailsLaterSends) {
  auto [sender, receiver] = make_channel<int>();
  sender.send(1);
  std::promise<void> took_first;
  std::thread waiter([&] {
    EXPECT_EQ(receiver.receive(), 1);
    took_first.set_value();
    EXPECT_EQ(receiver.receive(), std::nullopt);  // waits until the close
  });
  // The value is taken before the close, since closing empties the queue and receive would then
  // answer nothing.
  took_first.get_future().wait();  // closing earlier would drop the queued value
  sender.close();
  waiter.join();
  EXPECT_FALSE(sender.send(2));
}

TEST(Channel, TimedReceiveTellsTimeoutFromDisconnection) {
  auto [sender, receiver] = make_channel<int>();
  ReceiveEnd end{};
  // The sender is still alive here, so the wait runs its full 5 ms and ends as a timeout.
  EXPECT_FALSE(receiver.receive_for(5ms, &end));
  EXPECT_EQ(end, ReceiveEnd::TimedOut);
  { auto gone = std::move(sender); }
  // A sender count of 0 satisfies the wait condition immediately, so the one-second limit is not
  // used up.
  EXPECT_FALSE(receiver.receive_for(1s, &end));
  EXPECT_EQ(end, ReceiveEnd::Disconnected);
}

TEST(Reply, OneValueWithinTheLimit) {
  auto [sender, receiver] = make_reply<int>();
  // Sending consumes the reply sender, hence the move into the lambda and the mutable that lets it
  // be moved from there.
  std::thread answer([s = std::move(sender)]() mutable { EXPECT_TRUE(std::move(s).send(5)); });
  auto r = receiver.wait_for(tessmar::testing::kPatience);
  answer.join();
  ASSERT_TRUE(std::holds_alternative<int>(r));
  EXPECT_EQ(std::get<int>(r), 5);
}

TEST(Reply, DroppedSenderClosesAtOnce) {
  auto [sender, receiver] = make_reply<int>();
  { auto gone = std::move(sender); }
  auto r = receiver.wait_for(10s);  // must not wait the whole limit
  ASSERT_TRUE(std::holds_alternative<ReplyEnd>(r));
  EXPECT_EQ(std::get<ReplyEnd>(r), ReplyEnd::Closed);
}

TEST(Reply, LateReplyFailsOnceTheRequesterGaveUp) {
  auto [sender, receiver] = make_reply<int>();
  auto r = receiver.wait_for(5ms);
  ASSERT_TRUE(std::holds_alternative<ReplyEnd>(r));
  EXPECT_EQ(std::get<ReplyEnd>(r), ReplyEnd::TimedOut);
  { auto gone = std::move(receiver); }
  // The receiver is destroyed before this send; the next test keeps it alive and relies on the
  // wait itself to refuse late replies.
  EXPECT_FALSE(std::move(sender).send(1));
}

TEST(Reply, AfterATimedOutWaitOnceALateReplyFailsWhileTheReceiverStillExists) {
  auto [sender, receiver] = make_reply<int>();
  // A limit of 0 ms ends the wait before anything has been sent.
  ASSERT_TRUE(std::holds_alternative<ReplyEnd>(receiver.wait_once_for(0ms)));
  EXPECT_FALSE(std::move(sender).send(1));  // the sender learns nobody took it
}

TEST(Channel, StopAndTakeAnswersWhatWasQueuedAndRefusesTheRest) {
  auto [sender, receiver] = make_channel<int>();
  ASSERT_TRUE(sender.send(7));
  // One call both takes the queued value and ends receiving, so no send can slip in between the
  // two.
  EXPECT_EQ(receiver.stop_and_take(), 7);
  EXPECT_FALSE(sender.send(8));
}

TEST(Reply, SenderIsUsedOnce) {
  auto [sender, receiver] = make_reply<int>();
  EXPECT_TRUE(std::move(sender).send(1));
  EXPECT_FALSE(std::move(sender).send(2));  // NOLINT(bugprone-use-after-move): the second send is refused
  // The first value is the one that arrives; the refused second send does not replace it.
  EXPECT_EQ(std::get<int>(receiver.wait_for(1s)), 1);
}

}  // namespace
}  // namespace tessmar::platform::engine_channel
