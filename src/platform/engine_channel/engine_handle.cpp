/*
 * Gives other threads access to the engine: snapshots are copied straight from shared state,
 * commands are sent without an answer, and queries wait for a reply. A query puts a one-shot reply
 * sender into its message and blocks up to the handle's timeout. Queries are refused on the engine
 * thread.
 */
#include "platform/engine_channel/engine_handle.hpp"

#include <utility>
#include <variant>

namespace tessmar::platform::engine_channel {

namespace {

// Sends the request built around a fresh reply sender and waits for the reply.
template <class T, class MakeMsg>
Result<T> round_trip(const MsgSender& sender, std::chrono::milliseconds timeout, MakeMsg make_msg) {
  auto [reply_sender, reply_receiver] = make_reply<T>();
  if (!sender.send(make_msg(std::move(reply_sender)))) return fail(std::string(kEngineStopped));
  auto reply = reply_receiver.wait_once_for(timeout);
  // Built in place because T can itself be a Result, as in apply_op, and must stay nested as the
  // value.
  if (auto* value = std::get_if<T>(&reply)) return Result<T>(std::in_place, std::move(*value));
  // Whatever ended the wait without a value is reported as this one error.
  return fail(std::string(kEngineReplyTimeout));
}

}  // namespace

EngineHandle::EngineHandle(MsgSender sender, std::shared_ptr<const SharedEngineState> state,
                           std::shared_ptr<const EngineThreadMark> mark, std::chrono::milliseconds reply_timeout)
    : sender_(std::move(sender)), state_(std::move(state)), mark_(std::move(mark)), reply_timeout_(reply_timeout) {}

core::engine::EngineState EngineHandle::state() const { return state_->copy(); }

std::uint64_t EngineHandle::state_generation() const { return state_->generation(); }

void EngineHandle::send(commands::UserCmd cmd) const {
  (void)sender_.send(PlatformMsg{PlatformMsg::Cmd{std::move(cmd)}});
}

Result<core::config::AppConfig> EngineHandle::config() const {
  // The engine thread would wait for a reply that it has to produce itself. Without a mark the
  // check is skipped.
  if (mark_ && mark_->is_current()) return fail(std::string(kEngineCallFromEngineThread));
  return round_trip<core::config::AppConfig>(sender_, reply_timeout_, [](auto reply) {
    return PlatformMsg{PlatformMsg::GetConfig{std::move(reply)}};
  });
}

Result<core::ops::OpOutcome> EngineHandle::apply_op(core::ops::ConfigOp op, UnansweredOutcome unanswered) const {
  if (mark_ && mark_->is_current()) return fail(std::string(kEngineCallFromEngineThread));
  auto reply = round_trip<Result<core::ops::OpOutcome>>(sender_, reply_timeout_, [&](auto reply_sender) {
    return PlatformMsg{PlatformMsg::ApplyOp{std::move(op), std::move(reply_sender), std::move(unanswered)}};
  });
  // The outer result says whether a reply came at all, the inner one whether the operation
  // succeeded; both failures reach the caller as one Result.
  if (!reply) return fail(std::move(reply.error()));
  return std::move(*reply);
}

EngineHandle EngineHandle::with_reply_timeout(std::chrono::milliseconds timeout) const {
  // The copy uses the same channel, state and mark; only its timeout differs, and this handle
  // keeps its own.
  EngineHandle copy = *this;
  copy.reply_timeout_ = timeout;
  return copy;
}

}  // namespace tessmar::platform::engine_channel
