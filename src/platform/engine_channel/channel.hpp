#pragma once
// An unbounded channel with many senders and one receiver: a queue behind a
// mutex and a condition variable. Values arrive in the order they were sent
// (per channel, across all sending threads).
//
// - `Sender` is copied freely; every copy refers to the same channel. A send
//   fails (answers false, the value is dropped) once the receiver is gone or
//   the channel was closed.
// - `Receiver` is the one receiving end; `receive` blocks until a value
//   arrives and answers nothing once every sender is gone and the queue is
//   empty, or the channel was closed.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tessmar::platform::engine_channel {

namespace detail {

template <class T>
struct ChannelCore {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<T> queue;
  std::size_t senders = 0;
  bool receiver_alive = true;
  bool closed = false;
};

}  // namespace detail

template <class T>
class Receiver;

template <class T>
class Sender {
 public:
  Sender(const Sender& other) : core_(other.core_) { attach(); }
  Sender& operator=(const Sender& other) {
    if (this != &other) {
      detach();
      core_ = other.core_;
      attach();
    }
    return *this;
  }
  Sender(Sender&& other) noexcept : core_(std::move(other.core_)) {}
  Sender& operator=(Sender&& other) noexcept {
    if (this != &other) {
      detach();
      core_ = std::move(other.core_);
    }
    return *this;
  }
  ~Sender() { detach(); }

  // Queues the value; false (the value dropped) when the receiver is gone or
  // the channel was closed. Never blocks on the receiver.
  bool send(T value) const {
    if (!core_) return false;
    {
      std::lock_guard lock(core_->mutex);
      if (!core_->receiver_alive || core_->closed) return false;
      core_->queue.push_back(std::move(value));
    }
    core_->arrived.notify_one();
    return true;
  }

  // Whether a send could still be delivered.
  bool connected() const {
    if (!core_) return false;
    std::lock_guard lock(core_->mutex);
    return core_->receiver_alive && !core_->closed;
  }

  // Closes the channel for every sender and the receiver: later sends fail,
  // the receiver answers nothing from now on (queued values are dropped).
  void close() const {
    if (!core_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(core_->mutex);
      core_->closed = true;
      dropped.swap(core_->queue);
    }
    core_->arrived.notify_all();
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel();

  explicit Sender(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) { attach(); }

  void attach() {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    ++core_->senders;
  }
  void detach() {
    if (!core_) return;
    bool last = false;
    {
      std::lock_guard lock(core_->mutex);
      last = --core_->senders == 0;
    }
    if (last) core_->arrived.notify_all();
    core_.reset();
  }

  std::shared_ptr<detail::ChannelCore<T>> core_;
};

// How a timed receive ended when it brought no value.
enum class ReceiveEnd { TimedOut, Disconnected };

template <class T>
class Receiver {
 public:
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  Receiver(Receiver&& other) noexcept : core_(std::move(other.core_)) {}
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      release();
      core_ = std::move(other.core_);
    }
    return *this;
  }
  ~Receiver() { release(); }

  // Blocks until a value arrives; nothing once every sender is gone and the
  // queue is empty, or the channel was closed.
  std::optional<T> receive() {
    std::unique_lock lock(core_->mutex);
    core_->arrived.wait(lock, [&] { return core_->closed || !core_->queue.empty() || core_->senders == 0; });
    return pop_locked();
  }

  // Waits at most `timeout` for a value. `end`, when given, tells why
  // nothing came.
  std::optional<T> receive_for(std::chrono::nanoseconds timeout, ReceiveEnd* end = nullptr) {
    std::unique_lock lock(core_->mutex);
    const bool ready = core_->arrived.wait_for(lock, timeout, [&] {
      return core_->closed || !core_->queue.empty() || core_->senders == 0;
    });
    auto value = pop_locked();
    if (!value && end) *end = ready ? ReceiveEnd::Disconnected : ReceiveEnd::TimedOut;
    return value;
  }

  // A value when one is queued, without waiting.
  std::optional<T> try_receive() {
    std::lock_guard lock(core_->mutex);
    return pop_locked();
  }

  // Stops receiving: from now on every send fails. A value queued before
  // that moment is answered (nothing when none), so each value is either
  // received here or refused to its sender, never lost in between.
  std::optional<T> stop_and_take() {
    std::optional<T> value;
    std::deque<T> dropped;
    {
      std::lock_guard lock(core_->mutex);
      value = pop_locked();
      core_->receiver_alive = false;
      dropped.swap(core_->queue);
    }
    return value;
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel();

  explicit Receiver(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}

  std::optional<T> pop_locked() {
    if (core_->closed || core_->queue.empty()) return std::nullopt;
    std::optional<T> value(std::move(core_->queue.front()));
    core_->queue.pop_front();
    return value;
  }

  void release() {
    if (!core_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(core_->mutex);
      core_->receiver_alive = false;
      dropped.swap(core_->queue);
    }
    core_.reset();
    // `dropped` goes here, outside the lock: queued values may own senders
    // (reply channels) whose release takes other locks.
  }

  std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto core = std::make_shared<detail::ChannelCore<T>>();
  return {Sender<T>(core), Receiver<T>(core)};
}

}  // namespace tessmar::platform::engine_channel
