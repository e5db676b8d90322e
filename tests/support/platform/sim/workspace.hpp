#pragma once
// The simulated workspace notifications: the test fires them and the
// observers' handlers run through the main-thread loop given to the simulation.

#include <memory>

#include "platform/workspace.hpp"
#include "support/platform/sim/state.hpp"

namespace tessmar::platform::sim {

class SimWorkspace final : public Workspace {
 public:
  explicit SimWorkspace(std::shared_ptr<State> state) : state_(std::move(state)) {}

  Result<void> register_observer(WorkspaceCallbacks callbacks) override;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tessmar::platform::sim
