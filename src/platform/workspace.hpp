#pragma once
// Workspace notifications: application switches, sleep and wake, screen changes.

#include <functional>

#include "result.hpp"

namespace tessmar::platform {

// The handlers of one workspace observer. Each runs on the main thread
// (through the main-thread loop) with no argument; an empty one is skipped.
// They must not throw.
struct WorkspaceCallbacks {
  std::function<void()> app_activated{};              // another application became active
  std::function<void()> system_did_wake{};            // the system woke from sleep
  std::function<void()> screens_did_wake{};           // the screens woke
  std::function<void()> screens_did_sleep{};          // the screens went to sleep
  std::function<void()> screen_parameters_changed{};  // screens added, removed, moved, rescaled
};

class Workspace {
 public:
  virtual ~Workspace() = default;

  // Subscribes an observer to the five notifications for the rest of the
  // process; it is never removed. Fails when the observer cannot be made
  // (start-up then stops). Called on the main thread.
  virtual Result<void> register_observer(WorkspaceCallbacks callbacks) = 0;
};

}  // namespace tessmar::platform
