#pragma once
// The simulated modifier tap: the test injects flags-changed events and the
// system's tap-disabled notifications; creation can be made to fail.

#include <memory>

#include "platform/event_tap.hpp"
#include "support/platform/sim/state.hpp"

namespace tessmar::platform::sim {

class SimEventTaps final : public EventTaps {
 public:
  explicit SimEventTaps(std::shared_ptr<State> state) : state_(std::move(state)) {}

  Result<std::unique_ptr<EventTap>> create_flags_changed_tap(TapCallback callback) override;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tessmar::platform::sim
