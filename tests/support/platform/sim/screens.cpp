/*
 * Returns a copy of the screen list, taken under the mutex.
 */
#include "support/platform/sim/screens.hpp"

namespace tessmar::platform::sim {

std::vector<ScreenDescription> SimScreens::screens() {
  std::lock_guard lock(state_->m);
  return state_->screens;
}

}  // namespace tessmar::platform::sim
