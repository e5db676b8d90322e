/*
 * Appends observers to the shared state under its mutex; the failure switch is checked first, so a
 * refused registration stores nothing.
 */
#include "support/platform/sim/workspace.hpp"

namespace tessmar::platform::sim {

Result<void> SimWorkspace::register_observer(WorkspaceCallbacks callbacks) {
  std::lock_guard lock(state_->m);
  if (state_->workspace_registration_fails) return fail("workspace observer could not be created");
  state_->workspace_observers.push_back(std::move(callbacks));
  return {};
}

}  // namespace tessmar::platform::sim
