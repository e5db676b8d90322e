#pragma once
// A one-shot reply channel: the requester keeps the receiving end and waits
// for one value with a time limit; the sending end travels with the request
// and is used at most once.

#include <chrono>
#include <optional>
#include <utility>
#include <variant>

#include "platform/engine_channel/channel.hpp"

namespace tessmar::platform::engine_channel {

template <class T>
class ReplyReceiver;

template <class T>
class ReplySender {
 public:
  ReplySender(ReplySender&&) noexcept = default;
  ReplySender& operator=(ReplySender&&) noexcept = default;
  ReplySender(const ReplySender&) = delete;
  ReplySender& operator=(const ReplySender&) = delete;

  // Sends the reply; false when the requester is no longer waiting (it gave
  // up or is gone). The sender is used up either way.
  bool send(T value) && {
    auto sender = std::exchange(sender_, std::nullopt);
    if (!sender) return false;
    return sender->send(std::move(value));
  }

 private:
  template <class U>
  friend std::pair<ReplySender<U>, ReplyReceiver<U>> make_reply();
  explicit ReplySender(Sender<T> sender) : sender_(std::move(sender)) {}

  std::optional<Sender<T>> sender_;
};

// Why a wait brought no reply.
enum class ReplyEnd {
  TimedOut,  // nothing arrived within the time limit
  Closed,    // the sending end was dropped without a reply
};

template <class T>
class ReplyReceiver {
 public:
  ReplyReceiver(ReplyReceiver&&) noexcept = default;
  ReplyReceiver& operator=(ReplyReceiver&&) noexcept = default;

  // Waits at most `timeout` for the reply. Dropping the receiver afterwards
  // makes a late reply fail on the sender's side (the value is dropped).
  std::variant<T, ReplyEnd> wait_for(std::chrono::nanoseconds timeout) {
    ReceiveEnd end = ReceiveEnd::TimedOut;
    if (auto value = receiver_.receive_for(timeout, &end)) return std::move(*value);
    return end == ReceiveEnd::TimedOut ? ReplyEnd::TimedOut : ReplyEnd::Closed;
  }

  // As wait_for, but when no reply came the receiver stops at once: a reply
  // sent later fails on the sender's side, so the sender knows nobody took
  // it (a reply that slipped in at the deadline is still answered here).
  std::variant<T, ReplyEnd> wait_once_for(std::chrono::nanoseconds timeout) {
    auto reply = wait_for(timeout);
    if (std::holds_alternative<ReplyEnd>(reply)) {
      if (auto value = receiver_.stop_and_take()) return std::move(*value);
    }
    return reply;
  }

 private:
  template <class U>
  friend std::pair<ReplySender<U>, ReplyReceiver<U>> make_reply();
  explicit ReplyReceiver(Receiver<T> receiver) : receiver_(std::move(receiver)) {}

  Receiver<T> receiver_;
};

template <class T>
std::pair<ReplySender<T>, ReplyReceiver<T>> make_reply() {
  auto [sender, receiver] = make_channel<T>();
  return {ReplySender<T>(std::move(sender)), ReplyReceiver<T>(std::move(receiver))};
}

}  // namespace tessmar::platform::engine_channel
