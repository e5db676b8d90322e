#pragma once
// Workspace notifications on X11, from one connection that the main loop
// watches: RandR screen, output and CRTC changes become "screen parameters
// changed"; a change of _NET_ACTIVE_WINDOW to a window of another process
// becomes "application activated"; the X screen saver's notifications
// (MIT-SCREEN-SAVER) turning on and off become "screens did sleep" and
// "screens did wake". The system's sleep and wake come from logind on the
// system bus (SystemSleepWatch): its wake becomes "system did wake". Without
// the extension or the bus the workspace says so once in the log and those
// handlers are never called.

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/main_loop.hpp"
#include "platform/workspace.hpp"
#include "platform/x11/connection.hpp"
#include "platform/x11/fd_watch.hpp"
#include "platform/x11/session.hpp"
#include "platform/x11/system_sleep.hpp"

namespace tessmar::platform::x11 {

class X11Workspace final : public Workspace {
 public:
  // `system_bus_address`: where logind is asked (SystemSleepWatch; empty:
  // the system's own bus).
  X11Workspace(Session& session, FdWatcher watcher, std::string system_bus_address = {})
      : session_(session), watcher_(std::move(watcher)), system_bus_address_(std::move(system_bus_address)) {}
  ~X11Workspace() override;

  // The first call opens the connection and starts the watch; fails when the
  // connection cannot be made or there is no way to watch it.
  Result<void> register_observer(WorkspaceCallbacks callbacks) override;

  // Reads and handles what arrived on the connection (the watch's callback;
  // also callable by hand). Answers false once the connection is lost.
  bool handle_events();

 private:
  void handle_queued();
  // Reads the owner of the active window; a new one is "app activated".
  void read_active_application();
  // Asks for the screen saver's notifications; -1 (and a line in the log)
  // when the server has no such extension.
  int select_screen_saver();
  // Calls every observer's handler `member`.
  void notify(std::function<void()> WorkspaceCallbacks::*member, std::string_view what) const;
  // The owner of the active window, through the connection's caches; -1 when none.
  std::int64_t active_pid();
  // The timer's watch: reads the active application once the manager's
  // changes of the active window settled.
  bool on_active_settled();

  // A one-shot timer as a file the main loop watches (timerfd).
  class SettleTimer {
   public:
    SettleTimer();
    SettleTimer(const SettleTimer&) = delete;
    SettleTimer& operator=(const SettleTimer&) = delete;
    ~SettleTimer();
    int fd() const { return fd_; }
    bool arm(std::chrono::microseconds after);
    // Reads the expiry; whether the timer had run out.
    bool take();

   private:
    int fd_ = -1;
  };

  Session& session_;
  FdWatcher watcher_;
  std::unique_ptr<Connection> connection_;
  std::function<void()> unwatch_;
  SettleTimer settle_timer_;
  std::function<void()> unwatch_settle_;
  bool settle_watched_ = false;  // else each change is read at once
  bool active_pending_ = false;  // a change waits for the timer
  std::string system_bus_address_;
  std::vector<WorkspaceCallbacks> observers_;
  std::int64_t last_active_pid_ = -1;
  int screen_saver_event_base_ = -1;
  std::unique_ptr<SystemSleepWatch> sleep_watch_;
};

}  // namespace tessmar::platform::x11
