#pragma once
// The simulated space functions: each can be made absent; windows live on
// the spaces the test gave them (the default space otherwise).

#include <memory>

#include "platform/space_functions.hpp"
#include "support/platform/sim/state.hpp"

namespace tessmar::platform::sim {

class SimSpaceFunctions final : public SpaceFunctionLookup {
 public:
  explicit SimSpaceFunctions(std::shared_ptr<State> state) : state_(std::move(state)) {}

  // The table reflects the presence set at the time of the call.
  SpaceFunctions lookup() override;

  static constexpr ConnectionId kConnectionId = 0x5157;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tessmar::platform::sim
