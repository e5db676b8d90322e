#pragma once
// What the rest of the program holds of the engine: post user commands,
// read the published state, and ask for the settings or a settings edit with
// a time limit. A small value that is copied freely; every copy refers to
// the same channel and the same published state.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "core/config/app_config.hpp"
#include "core/engine/engine_state.hpp"
#include "core/ops/config_op.hpp"
#include "core/ops/op_outcome.hpp"
#include "platform/commands/user_cmd.hpp"
#include "platform/engine_channel/engine_thread_mark.hpp"
#include "platform/engine_channel/platform_msg.hpp"
#include "platform/engine_channel/shared_engine_state.hpp"
#include "result.hpp"

namespace tessmar::platform::engine_channel {

inline constexpr std::chrono::milliseconds kReplyTimeout{2000};

inline constexpr std::string_view kEngineStopped = "engine stopped";
inline constexpr std::string_view kEngineReplyTimeout = "engine reply timeout";
inline constexpr std::string_view kEngineCallFromEngineThread = "engine call from the engine thread";

class EngineHandle {
 public:
  // `mark` tells which thread is the engine thread (none: never refused).
  EngineHandle(MsgSender sender, std::shared_ptr<const SharedEngineState> state,
               std::shared_ptr<const EngineThreadMark> mark = nullptr,
               std::chrono::milliseconds reply_timeout = kReplyTimeout);

  // A copy of the last published state; never talks to the engine thread, so
  // it answers at once even while the engine is busy.
  core::engine::EngineState state() const;
  // The generation of the published state (SharedEngineState::generation):
  // it stands still while the state does, so a poller copies nothing then.
  std::uint64_t state_generation() const;

  // Posts a user command without waiting; a failed send is ignored.
  void send(commands::UserCmd cmd) const;

  // A copy of the engine's live settings, fetched from the engine thread.
  // Errors: "engine stopped" when the request cannot be sent, "engine reply
  // timeout" when no reply came within the time limit (or the request was
  // dropped unanswered), "engine call from the engine thread" at once when
  // called on the engine thread (which would wait for itself).
  Result<core::config::AppConfig> config() const;

  // What the engine thread does with the outcome of a successful edit whose
  // reply came too late: it runs there, so it must only hand work on.
  using UnansweredOutcome = std::move_only_function<void(core::ops::OpOutcome)>;

  // Has the engine thread apply one settings edit: the outcome or the
  // engine's own error text, else the errors of config(). An edit whose
  // reply comes too late has still been applied; the late outcome goes to
  // `unanswered` (on the engine thread) when given, else it is dropped.
  Result<core::ops::OpOutcome> apply_op(core::ops::ConfigOp op, UnansweredOutcome unanswered = {}) const;

  std::chrono::milliseconds reply_timeout() const { return reply_timeout_; }
  // A copy that waits at most `timeout` for replies.
  EngineHandle with_reply_timeout(std::chrono::milliseconds timeout) const;

  const MsgSender& sender() const { return sender_; }

 private:
  MsgSender sender_;
  std::shared_ptr<const SharedEngineState> state_;
  std::shared_ptr<const EngineThreadMark> mark_;
  std::chrono::milliseconds reply_timeout_;
};

}  // namespace tessmar::platform::engine_channel
