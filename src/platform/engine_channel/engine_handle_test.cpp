// The engine handle: published state, fire-and-forget commands, and the
// timed requests with their failure texts.
#include "platform/engine_channel/engine_handle.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "support/patience.hpp"

namespace tessmar::platform::engine_channel {
namespace {

using namespace std::chrono_literals;
using core::config::AppConfig;
using core::ops::ConfigOp;
using core::ops::OpOutcome;

// Holds both channel ends, the published state and the thread mark, so a test can play the engine
// itself. The receiver is optional so that a reset can stand for a stopped engine. The mark starts
// with the id of no thread, so requests pass until a test calls set_current.
struct Rig {
  Rig() {
    auto [s, r] = make_msg_channel();
    sender.emplace(std::move(s));
    receiver.emplace(std::move(r));
    core::engine::EngineState first;
    first.intensity = 55;
    state = make_shared_engine_state(first);
  }
  // The handle shares the rig's state and mark, so a later publish or set_current also reaches
  // handles made earlier.
  EngineHandle handle(std::chrono::milliseconds timeout = 100ms) const {
    return EngineHandle(*sender, state, mark, timeout);
  }
  std::optional<MsgSender> sender;
  std::optional<MsgReceiver> receiver;
  std::shared_ptr<SharedEngineState> state;
  std::shared_ptr<EngineThreadMark> mark = std::make_shared<EngineThreadMark>();
};

// Each call builds an equal value, which lets the engine side compare what it received with what
// was sent.
ConfigOp some_op() { return ConfigOp{ConfigOp::DeleteProfile{"x"}}; }

TEST(EngineHandle, StateIsThePublishedCopyWithoutAskingTheEngine) {
  Rig rig;
  auto h = rig.handle();
  EXPECT_EQ(h.state().intensity, 55);
  auto next = h.state();
  next.intensity = 70;
  rig.state->publish(next);
  EXPECT_EQ(h.state().intensity, 70);
  EXPECT_FALSE(rig.receiver->try_receive());  // nothing was sent
}

TEST(EngineHandle, TheGenerationMovesOnOnlyWhenThePublishedStateChanges) {
  Rig rig;
  auto h = rig.handle();
  // The count starts at 1. Publishing an equal state returns before the increment, the changed
  // force_break makes it 2, and publishing that state again leaves it at 2.
  const auto first = h.state_generation();
  auto same = h.state();
  EXPECT_FALSE(rig.state->publish(same));
  EXPECT_EQ(h.state_generation(), first);
  auto other = same;
  other.force_break = true;
  EXPECT_TRUE(rig.state->publish(other));
  EXPECT_EQ(h.state_generation(), first + 1);
  EXPECT_TRUE(h.state().force_break);
  EXPECT_FALSE(rig.state->publish(other));
  EXPECT_EQ(h.state_generation(), first + 1);
}

TEST(EngineHandle, SendWrapsTheCommandAndIgnoresAFailedSend) {
  Rig rig;
  auto h = rig.handle();
  h.send(commands::UserCmd::set_intensity(30));
  auto msg = rig.receiver->try_receive();
  ASSERT_TRUE(msg);
  auto* cmd = std::get_if<PlatformMsg::Cmd>(&msg->value);
  ASSERT_TRUE(cmd);
  EXPECT_EQ(cmd->cmd, commands::UserCmd::set_intensity(30));
  rig.receiver.reset();
  h.send(commands::UserCmd::toggle());  // no engine: nothing happens, nothing fails
}

TEST(EngineHandle, ConfigIsFetchedFromTheEngineThread) {
  Rig rig;
  // The limit has to outlast the start of the engine thread; the rig's default of 100 ms could
  // turn a slow start into a timeout.
  auto h = rig.handle(tessmar::testing::kPatience);
  std::thread engine([&] {
    auto msg = rig.receiver->receive();
    auto& get = std::get<PlatformMsg::GetConfig>(msg->value);
    AppConfig cfg;
    cfg.active_profile_id = "focus";
    // Sending uses up the reply sender, hence the move; true means the requester was still
    // waiting.
    EXPECT_TRUE(std::move(get.reply).send(cfg));
  });
  auto cfg = h.config();
  // Join before the assertions: a failed ASSERT leaves the test, and destroying a thread that is
  // still joinable ends the program.
  engine.join();
  ASSERT_TRUE(cfg) << cfg.error();
  EXPECT_EQ(cfg->active_profile_id, "focus");
}

TEST(EngineHandle, ApplyOpPassesTheEnginesOwnResultThrough) {
  Rig rig;
  auto h = rig.handle(tessmar::testing::kPatience);
  std::thread engine([&] {
    // Each apply_op blocks until its reply, so the first call meets i == 0 and gets the error, the
    // second meets i == 1 and gets the outcome.
    for (int i = 0; i < 2; ++i) {
      auto msg = rig.receiver->receive();
      auto& apply = std::get<PlatformMsg::ApplyOp>(msg->value);
      EXPECT_EQ(apply.op, some_op());
      if (i == 0) {
        // The failure travels as an ordinary reply value, so the caller sees the engine's text and
        // not one of the handle's own errors.
        std::move(apply.reply).send(fail("unknown profile: x"));
      } else {
        OpOutcome outcome;
        outcome.general_changed = true;
        std::move(apply.reply).send(outcome);
      }
    }
  });
  auto first = h.apply_op(some_op());
  auto second = h.apply_op(some_op());
  engine.join();
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error(), "unknown profile: x");
  ASSERT_TRUE(second) << second.error();
  EXPECT_TRUE(second->general_changed);
}

TEST(EngineHandle, EngineStoppedWhenTheReceiverIsGone) {
  Rig rig;
  auto h = rig.handle();
  // With the receiver gone the request cannot be posted, so both calls fail on sending and never
  // start to wait.
  rig.receiver.reset();
  auto cfg = h.config();
  ASSERT_FALSE(cfg);
  EXPECT_EQ(cfg.error(), "engine stopped");
  auto op = h.apply_op(some_op());
  ASSERT_FALSE(op);
  EXPECT_EQ(op.error(), "engine stopped");
}

TEST(EngineHandle, TimeoutWithAStalledEngineAndTheLateReplyIsDropped) {
  Rig rig;
  auto h = rig.handle(50ms);
  // The channel is unbounded, so posting succeeds and the request stays queued while the 50 ms run
  // out.
  auto op = h.apply_op(some_op());  // nobody reads the channel
  ASSERT_FALSE(op);
  EXPECT_EQ(op.error(), "engine reply timeout");
  auto cfg = h.config();
  ASSERT_FALSE(cfg);
  EXPECT_EQ(cfg.error(), "engine reply timeout");

  // The engine gets to the requests later: its replies go nowhere.
  auto late_op = rig.receiver->try_receive();
  ASSERT_TRUE(late_op);
  // The queued request still owns its reply sender, but the waiting end went away when apply_op
  // gave up, so the send answers false. Requests come out in the order posted: the edit, then the
  // settings.
  EXPECT_FALSE(std::move(std::get<PlatformMsg::ApplyOp>(late_op->value).reply).send(OpOutcome{}));
  auto late_cfg = rig.receiver->try_receive();
  ASSERT_TRUE(late_cfg);
  EXPECT_FALSE(std::move(std::get<PlatformMsg::GetConfig>(late_cfg->value).reply).send(AppConfig{}));
}

TEST(EngineHandle, ARequestDroppedUnansweredIsATimeoutWithoutWaitingTheLimit) {
  Rig rig;
  auto h = rig.handle(10s);
  std::thread engine([&] {
    // The message dies at the end of the lambda and takes its reply sender along; that closes the
    // reply channel and ends the wait early. The handle reports this with the same text as a real
    // timeout.
    auto msg = rig.receiver->receive(); /* dropped without a reply */
  });
  auto cfg = h.config();  // answers when the request is dropped, not after the 10 s
  engine.join();
  ASSERT_FALSE(cfg);
  EXPECT_EQ(cfg.error(), "engine reply timeout");
}

TEST(EngineHandle, ACallOnTheEngineThreadFailsAtOnce) {
  Rig rig;
  auto h = rig.handle(50ms);
  std::string cfg_error, op_error;
  std::thread engine([&] {
    // Must come before the calls: an unmarked thread would post both requests and wait 50 ms for
    // each.
    rig.mark->set_current();
    auto cfg = h.config();
    auto op = h.apply_op(some_op());
    // The texts are kept outside the thread and compared after the join, when the thread can no
    // longer write them.
    cfg_error = cfg ? "" : cfg.error();
    op_error = op ? "" : op.error();
  });
  engine.join();
  EXPECT_EQ(cfg_error, "engine call from the engine thread");
  EXPECT_EQ(op_error, "engine call from the engine thread");
  EXPECT_FALSE(rig.receiver->try_receive());  // nothing was sent
}

TEST(EngineHandle, DefaultLimitIsTwoSecondsAndCopiesShareTheChannel) {
  Rig rig;
  // Without a mark no thread counts as the engine thread, so no call is refused for that reason.
  EngineHandle h(*rig.sender, rig.state);
  EXPECT_EQ(h.reply_timeout(), 2000ms);
  auto quick = h.with_reply_timeout(20ms);
  EXPECT_EQ(quick.reply_timeout(), 20ms);
  quick.send(commands::UserCmd::quit());
  // The command sent through the copy arrives at the rig's receiver, which shows that changing the
  // limit keeps the channel.
  EXPECT_TRUE(rig.receiver->try_receive());
}

}  // namespace
}  // namespace tessmar::platform::engine_channel
