#pragma once
// The engine's published state: a copy of `EngineState` behind a read-write
// lock. The engine thread writes it after every message; any thread reads a
// copy without disturbing the engine.

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "core/engine/engine_state.hpp"

namespace tessmar::platform::engine_channel {

struct SharedEngineState {
  mutable std::shared_mutex mutex;
  core::engine::EngineState state;

  // A copy taken under the read lock.
  core::engine::EngineState copy() const {
    std::shared_lock lock(mutex);
    return state;
  }
};

inline std::shared_ptr<SharedEngineState> make_shared_engine_state(core::engine::EngineState first) {
  auto shared = std::make_shared<SharedEngineState>();
  shared->state = std::move(first);
  return shared;
}

}  // namespace tessmar::platform::engine_channel
