#pragma once
// The engine's published state: a copy of `EngineState` behind a read-write
// lock, with a generation that moves on with every change. The engine thread
// publishes after every message; any thread reads a copy without disturbing
// the engine, and a reader that only wants changes compares the generation
// first and copies nothing while it stands still.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "core/engine/engine_state.hpp"

namespace tessmar::platform::engine_channel {

class SharedEngineState {
 public:
  explicit SharedEngineState(core::engine::EngineState first) : state_(std::move(first)) {}

  // A copy taken under the read lock.
  core::engine::EngineState copy() const {
    std::shared_lock lock(mutex_);
    return state_;
  }

  // Moves on (from 1) each time a published state differs from the one
  // before; a copy taken after reading it is at least that new.
  std::uint64_t generation() const { return generation_.load(std::memory_order_acquire); }

  // Replaces the state; the generation moves on only when it changed.
  // Answers whether it changed.
  bool publish(core::engine::EngineState next) {
    std::unique_lock lock(mutex_);
    if (next == state_) return false;
    state_ = std::move(next);
    generation_.fetch_add(1, std::memory_order_release);
    return true;
  }

  // Runs `read` with the state under the read lock (readers are not
  // blocked; the engine's next publish waits until it returns).
  template <class F>
  decltype(auto) read(F&& read) const {
    std::shared_lock lock(mutex_);
    return std::forward<F>(read)(state_);
  }

 private:
  mutable std::shared_mutex mutex_;
  core::engine::EngineState state_;
  std::atomic<std::uint64_t> generation_{1};
};

inline std::shared_ptr<SharedEngineState> make_shared_engine_state(core::engine::EngineState first) {
  return std::make_shared<SharedEngineState>(std::move(first));
}

}  // namespace tessmar::platform::engine_channel
