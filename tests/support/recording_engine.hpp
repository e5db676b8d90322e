#pragma once
// An engine handle whose channel a test reads: every user command posted
// through it can be taken back in order. Header only (the test binaries that
// use it link the platform library).

#include <memory>
#include <vector>

#include "platform/engine_channel/engine_handle.hpp"

namespace tessmar::testing {

class RecordingEngine {
 public:
  RecordingEngine() : RecordingEngine(platform::engine_channel::make_msg_channel()) {}

  platform::engine_channel::EngineHandle handle() const { return handle_; }

  // The user commands posted since the last call, in order; other messages are dropped.
  std::vector<platform::commands::UserCmd> take() {
    std::vector<platform::commands::UserCmd> out;
    while (auto msg = receiver_.try_receive()) {
      if (auto* cmd = std::get_if<platform::engine_channel::PlatformMsg::Cmd>(&msg->value)) out.push_back(cmd->cmd);
    }
    return out;
  }

  // Ends the channel: later sends fail, as when the engine thread has ended.
  void stop() { handle_.sender().close(); }

 private:
  explicit RecordingEngine(std::pair<platform::engine_channel::MsgSender, platform::engine_channel::MsgReceiver> ch)
      : receiver_(std::move(ch.second)),
        handle_(std::move(ch.first), platform::engine_channel::make_shared_engine_state({})) {}

  platform::engine_channel::MsgReceiver receiver_;
  platform::engine_channel::EngineHandle handle_;
};

}  // namespace tessmar::testing
