#pragma once
// The workspace observer: turns application switches, sleep and wake and
// screen changes into messages for the engine thread. Its handlers run on the
// main thread.

#include <memory>

#include "platform/desktop.hpp"
#include "platform/engine_channel/platform_msg.hpp"
#include "platform/reveal/pressed_flag.hpp"
#include "platform/shared_displays.hpp"
#include "result.hpp"

namespace tessmar::platform::displays {

class WorkspaceObserver {
 public:
  // The desktop must outlive the observer.
  WorkspaceObserver(Desktop& desktop, engine_channel::MsgSender sender, std::shared_ptr<SharedDisplays> displays,
                    reveal::PressedFlag pressed);

  // Sends AppActivated; logs nothing.
  void app_activated();
  // Logs "system did wake (NSWorkspaceDidWakeNotification)", clears the
  // pressed flag and sends SystemWoke.
  void system_did_wake();
  // Logs "screens did wake: resync reveal state + focus snapshot", clears
  // the pressed flag and sends SystemWoke.
  void screens_did_wake();
  // Logs "screens did sleep (NSWorkspaceScreensDidSleepNotification)".
  void screens_did_sleep();
  // Reads the displays again; when they differ from the shared list in any
  // field or in their order, logs "screen params changed: {n} display(s)
  // {list}", replaces the shared list and sends DisplaysChanged. Equal lists
  // log and send nothing.
  void screen_params_changed();

 private:
  Desktop& desktop_;
  engine_channel::MsgSender sender_;
  std::shared_ptr<SharedDisplays> displays_;
  reveal::PressedFlag pressed_;
};

// Creates the observer and subscribes its handlers to the desktop's workspace
// notifications for the rest of the process. Called once, on the main
// thread. Fails when the desktop cannot register an observer.
Result<void> start_observers(Desktop& desktop, engine_channel::MsgSender sender,
                             std::shared_ptr<SharedDisplays> displays, reveal::PressedFlag pressed);

}  // namespace tessmar::platform::displays
