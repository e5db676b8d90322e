#pragma once
// The real desktop: every facility of the platform layer on an X server with
// an EWMH window manager (and a compositing manager for the overlays).
//
// Each thread that asks something of the server has its own connection; the
// components that wait for events (workspace notifications, observers, the
// modifier tap) have one of their own. The workspace connection is watched by
// the main loop; observers and taps are waited on by the run loop of the
// thread that added them.

#include <memory>
#include <string>

#include "platform/desktop.hpp"
#include "platform/glib_loop.hpp"
#include "platform/x11/accessibility.hpp"
#include "platform/x11/event_tap.hpp"
#include "platform/x11/fd_watch.hpp"
#include "platform/x11/images.hpp"
#include "platform/x11/overlay_window.hpp"
#include "platform/x11/run_loops.hpp"
#include "platform/x11/running_applications.hpp"
#include "platform/x11/screens.hpp"
#include "platform/x11/session.hpp"
#include "platform/x11/space_functions.hpp"
#include "platform/x11/window_server.hpp"
#include "platform/x11/workspace.hpp"

namespace tessmar::platform::x11 {

// The GLib main loop's fd watch, for X11Options::watch_fd.
FdWatcher glib_fd_watcher(GLibLoop& loop);

struct X11Options {
  // The display to open; empty: the DISPLAY environment variable.
  std::string display_name;
  // How the main loop watches the workspace connection; without it the
  // workspace observer cannot be registered.
  FdWatcher watch_fd;
  // The system bus, where logind announces sleep and wake; empty: the
  // system's own (tests name a private one).
  std::string system_bus_address = {};
  // The environment whose data folders hold the applications' desktop
  // entries and icons.
  infra::paths::Env env = infra::paths::process_env();
};

class X11Desktop final : public Desktop {
 public:
  // Fails (with "cannot open X display ...") when no X server answers.
  // `loop` must outlive the desktop.
  static Result<std::unique_ptr<X11Desktop>> create(MainLoop& loop, X11Options options = {});
  // The program's desktop: on the GLib main loop, whose fd watch serves the
  // workspace connection.
  static Result<std::unique_ptr<X11Desktop>> create(GLibLoop& loop, std::string display_name = {});
  ~X11Desktop() override;

  MainLoop& main_loop() override { return loop_; }
  WindowServer& window_server() override { return window_server_; }
  Screens& screens() override { return screens_; }
  SpaceFunctionLookup& space_functions() override { return space_functions_; }
  Accessibility& accessibility() override { return accessibility_; }
  RunLoops& run_loops() override { return run_loops_; }
  EventTaps& event_taps() override { return event_taps_; }
  Workspace& workspace() override { return workspace_; }
  OverlayWindows& overlay_windows() override { return overlay_windows_; }
  RunningApplications& running_applications() override { return running_applications_; }
  Images& images() override { return images_; }

  // Ends the run loops of every thread (RunLoops::run_current returns), so
  // that their threads can be joined before the desktop goes.
  void shutdown() { run_loops_.shutdown(); }

  const std::string& display_name() const { return session_.display_name(); }

  // Runs `handler` once, on the main loop, when the connection to the X
  // server is lost (the server ended or crashed; it is logged once and no
  // connection is tried again). Nothing works without the server: the
  // program should end, with a non-zero code.
  void set_server_lost_handler(std::function<void()> handler);

  // Waits until the server has handled every request the calling thread's
  // connection made (for tests that look from another connection).
  void sync();

 private:
  X11Desktop(MainLoop& loop, X11Options options);

  MainLoop& loop_;
  Session session_;
  X11RunLoops run_loops_;
  X11WindowServer window_server_{session_};
  X11Screens screens_{session_};
  X11SpaceFunctions space_functions_;
  X11Accessibility accessibility_{session_, run_loops_};
  X11EventTaps event_taps_{session_, run_loops_};
  X11Workspace workspace_;
  X11OverlayWindows overlay_windows_{session_, loop_};
  X11RunningApplications running_applications_;
  X11Images images_;
};

}  // namespace tessmar::platform::x11
