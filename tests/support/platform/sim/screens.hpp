#pragma once
// The simulated screens: the list the test set, bottom-left origin.

#include <memory>

#include "platform/screens.hpp"
#include "support/platform/sim/state.hpp"

namespace tessmar::platform::sim {

class SimScreens final : public Screens {
 public:
  explicit SimScreens(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::vector<ScreenDescription> screens() override;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tessmar::platform::sim
