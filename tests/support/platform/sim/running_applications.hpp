#pragma once
// The simulated running applications: the scene's listed apps, in the order
// they were added.

#include <memory>

#include "platform/running_applications.hpp"
#include "support/platform/sim/state.hpp"

namespace tessmar::platform::sim {

class SimRunningApplications final : public RunningApplications {
 public:
  explicit SimRunningApplications(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::optional<RunningApplication> application(std::int32_t pid) override;
  std::vector<RunningApplication> applications() override;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tessmar::platform::sim
