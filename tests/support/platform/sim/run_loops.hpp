#pragma once
// The simulated per-thread run loops. Observer notifications and tap events
// the test injects are queued on the run loop of the thread that added the
// observer or tap to its loop, and run there, one per handled source.

#include <memory>

#include "platform/run_loops.hpp"
#include "support/platform/sim/state.hpp"

namespace tessmar::platform::sim {

class SimRunLoops final : public RunLoops {
 public:
  explicit SimRunLoops(std::shared_ptr<State> state) : state_(std::move(state)) {}

  RunLoopResult run_current_for(double seconds) override;
  // Returns when the simulated desktop is shut down.
  void run_current() override;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tessmar::platform::sim
