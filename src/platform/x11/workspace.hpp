#pragma once
// Workspace notifications on X11, from one connection that the main loop
// watches: RandR screen, output and CRTC changes become "screen parameters
// changed"; a change of _NET_ACTIVE_WINDOW to a window of another process
// becomes "application activated". X11 tells nothing of system sleep and
// wake or of the screens sleeping, so those handlers are never called.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/main_loop.hpp"
#include "platform/workspace.hpp"
#include "platform/x11/connection.hpp"
#include "platform/x11/fd_watch.hpp"
#include "platform/x11/session.hpp"

namespace tessmar::platform::x11 {

class X11Workspace final : public Workspace {
 public:
  X11Workspace(Session& session, FdWatcher watcher) : session_(session), watcher_(std::move(watcher)) {}
  ~X11Workspace() override;

  // The first call opens the connection and starts the watch; fails when the
  // connection cannot be made or there is no way to watch it.
  Result<void> register_observer(WorkspaceCallbacks callbacks) override;

  // Reads and handles what arrived on the connection (the watch's callback;
  // also callable by hand). Answers false once the connection is lost.
  bool handle_events();

 private:
  void handle_queued();
  // The owner of the active window, through the connection's caches; -1 when none.
  std::int64_t active_pid();

  Session& session_;
  FdWatcher watcher_;
  std::unique_ptr<Connection> connection_;
  std::function<void()> unwatch_;
  std::vector<WorkspaceCallbacks> observers_;
  std::int64_t last_active_pid_ = -1;
};

}  // namespace tessmar::platform::x11
