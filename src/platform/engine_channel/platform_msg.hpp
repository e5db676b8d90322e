#pragma once
// Everything that reaches the engine thread: one value per request, on one
// unbounded channel with many senders.

#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/config/app_config.hpp"
#include "core/displays/displays.hpp"
#include "core/engine/focus_event.hpp"
#include "core/ops/config_op.hpp"
#include "core/ops/op_outcome.hpp"
#include "platform/commands/user_cmd.hpp"
#include "platform/engine_channel/channel.hpp"
#include "platform/engine_channel/reply.hpp"
#include "result.hpp"

namespace tessmar::platform::engine_channel {

struct PlatformMsg {
  // A settings edit; the reply carries the outcome or the engine's error text.
  // When a successful edit's reply finds nobody waiting any more (the
  // requester gave up), the engine thread hands the outcome to `unanswered`
  // instead, when set; it must not block.
  struct ApplyOp {
    core::ops::ConfigOp op;
    ReplySender<Result<core::ops::OpOutcome>> reply;
    std::move_only_function<void(core::ops::OpOutcome)> unanswered{};
  };
  // A focus snapshot of a focus thread.
  struct Focus {
    core::engine::FocusEvent event;
  };
  // Another application became active.
  struct AppActivated {};
  // The system or the screens woke.
  struct SystemWoke {};
  // The screen arrangement changed; the new list of connected displays.
  struct DisplaysChanged {
    std::vector<core::displays::DisplayInfo> displays;
  };
  struct Cmd {
    commands::UserCmd cmd;
  };
  // A request for a copy of the live settings.
  struct GetConfig {
    ReplySender<core::config::AppConfig> reply;
  };

  using Value = std::variant<ApplyOp, Focus, AppActivated, SystemWoke, DisplaysChanged, Cmd, GetConfig>;
  Value value;
};

using MsgSender = Sender<PlatformMsg>;
using MsgReceiver = Receiver<PlatformMsg>;

inline std::pair<MsgSender, MsgReceiver> make_msg_channel() { return make_channel<PlatformMsg>(); }

}  // namespace tessmar::platform::engine_channel
