// The tick thread sends Tick commands, one period apart, and goes on when the
// engine is gone.
#include "app/tick_thread.hpp"

#include <gtest/gtest.h>

#include "platform/engine_channel/channel.hpp"
#include "support/patience.hpp"

namespace tessmar::app {
namespace {

using namespace std::chrono_literals;

TEST(TickThread, SendsTickCommandsAndSurvivesAClosedChannel) {
  auto [sender, receiver] = platform::engine_channel::make_msg_channel();
  auto state = platform::engine_channel::make_shared_engine_state({});
  start_tick_thread(platform::engine_channel::EngineHandle(sender, state), 20ms);
  for (int i = 0; i < 3; ++i) {
    auto msg = receiver.receive_for(tessmar::testing::kPatience);
    ASSERT_TRUE(msg.has_value());
    auto* cmd = std::get_if<platform::engine_channel::PlatformMsg::Cmd>(&msg->value);
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->cmd, platform::commands::UserCmd::tick());
  }
  // The engine thread ends: sends fail from now on, and the thread keeps
  // running (it ends with the process).
  sender.close();
  EXPECT_FALSE(receiver.receive_for(20ms).has_value());
}

}  // namespace
}  // namespace tessmar::app
