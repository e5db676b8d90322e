#pragma once
// One desktop backend: access to every facility the platform logic uses, so
// that the logic takes a single `Desktop&`. Backends: platform/sim (tests)
// and platform/x11 (the real desktop).

#include "platform/accessibility.hpp"
#include "platform/event_tap.hpp"
#include "platform/images.hpp"
#include "platform/main_loop.hpp"
#include "platform/overlay_window.hpp"
#include "platform/run_loops.hpp"
#include "platform/running_applications.hpp"
#include "platform/screens.hpp"
#include "platform/space_functions.hpp"
#include "platform/window_server.hpp"
#include "platform/workspace.hpp"

namespace tessmar::platform {

// Each accessor answers the same object for the life of the desktop. The
// desktop must outlive every thread that uses it.
class Desktop {
 public:
  virtual ~Desktop() = default;

  virtual MainLoop& main_loop() = 0;
  virtual WindowServer& window_server() = 0;
  virtual Screens& screens() = 0;
  virtual SpaceFunctionLookup& space_functions() = 0;
  virtual Accessibility& accessibility() = 0;
  virtual RunLoops& run_loops() = 0;
  virtual EventTaps& event_taps() = 0;
  virtual Workspace& workspace() = 0;
  virtual OverlayWindows& overlay_windows() = 0;
  virtual RunningApplications& running_applications() = 0;
  virtual Images& images() = 0;
};

}  // namespace tessmar::platform
