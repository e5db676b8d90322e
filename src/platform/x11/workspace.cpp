#include "platform/x11/workspace.hpp"

#include <sys/timerfd.h>
#include <unistd.h>

#include <X11/extensions/Xrandr.h>
#include <X11/extensions/scrnsaver.h>

#include "log/log.hpp"
#include "log/targets.hpp"
#include "platform/x11/clients.hpp"
#include "platform/x11/errors.hpp"
#include "platform/x11/window_facts.hpp"

namespace tessmar::platform::x11 {
namespace {

void call(const std::function<void()>& handler, std::string_view what) {
  if (!handler) return;
  try {
    handler();
  } catch (const std::exception& e) {
    log::error(log::targets::kX11, "workspace handler {} failed: {}", what, e.what());
  } catch (...) {
    log::error(log::targets::kX11, "workspace handler {} failed", what);
  }
}

}  // namespace

X11Workspace::SettleTimer::SettleTimer() : fd_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {}

X11Workspace::SettleTimer::~SettleTimer() {
  if (fd_ >= 0) ::close(fd_);
}

bool X11Workspace::SettleTimer::arm(std::chrono::microseconds after) {
  if (fd_ < 0) return false;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(after);
  itimerspec expiry{};
  expiry.it_value.tv_sec = static_cast<time_t>(seconds.count());
  expiry.it_value.tv_nsec = static_cast<long>(std::chrono::nanoseconds(after - seconds).count());
  return ::timerfd_settime(fd_, 0, &expiry, nullptr) == 0;
}

bool X11Workspace::SettleTimer::take() {
  std::uint64_t expirations = 0;
  return fd_ >= 0 && ::read(fd_, &expirations, sizeof expirations) == sizeof expirations && expirations > 0;
}

X11Workspace::~X11Workspace() {
  if (unwatch_settle_) unwatch_settle_();
  if (unwatch_) unwatch_();
}

Result<void> X11Workspace::register_observer(WorkspaceCallbacks callbacks) {
  if (!connection_) {
    if (!watcher_) return fail("workspace notifications: the main loop cannot watch the X connection");
    auto opened = session_.open_connection();
    if (!opened) return fail(opened.error());
    connection_ = std::move(*opened);
    Display* display = connection_->display();
    ErrorTrap trap(display);
    // The root's property, structure and RandR events; the connection's
    // caches follow them, so that the lookups below cost no round trip
    // while nothing changed.
    connection_->track_root();
    connection_->keep_drained_events();
    if (!trap.sync_ok()) {
      return fail("workspace notifications: the X server refused the event selection (" +
                  error_text(display, trap.error_code()) + ")");
    }
    screen_saver_event_base_ = select_screen_saver();
    {
      // The active window may be gone already; that is no failure.
      ErrorTrap lookup(display);
      last_active_pid_ = active_pid();
    }
    if (settle_timer_.fd() >= 0) {
      unwatch_settle_ = watcher_(settle_timer_.fd(), [this] { return on_active_settled(); });
      settle_watched_ = true;
    }
    unwatch_ = watcher_(connection_->fd(), [this] { return handle_events(); });
    sleep_watch_ = std::make_unique<SystemSleepWatch>(system_bus_address_, [this] {
      notify(&WorkspaceCallbacks::system_did_wake, "system did wake");
    });
  }
  observers_.push_back(std::move(callbacks));
  return {};
}

int X11Workspace::select_screen_saver() {
  Display* display = connection_->display();
  int event_base = 0;
  int error_base = 0;
  if (!XScreenSaverQueryExtension(display, &event_base, &error_base)) {
    log::info(log::targets::kX11,
              "the X server has no screen saver extension (MIT-SCREEN-SAVER): screen sleep and wake are not followed");
    return -1;
  }
  ErrorTrap trap(display);
  XScreenSaverSelectInput(display, connection_->root(), ScreenSaverNotifyMask);
  if (!trap.sync_ok()) {
    log::info(log::targets::kX11,
              "the X server refused the screen saver's notifications ({}): screen sleep and "
              "wake are not followed",
              error_text(display, trap.error_code()));
    return -1;
  }
  return event_base;
}

void X11Workspace::notify(std::function<void()> WorkspaceCallbacks::*member, std::string_view what) const {
  for (const auto& o : observers_) call(o.*member, what);
}

bool X11Workspace::handle_events() {
  if (!connection_) return false;
  Display* display = connection_->display();
  // The lookups below read from the connection and may queue events that no
  // readable socket would announce again: go on until the queue is empty.
  while (!connection_->dead()) {
    handle_queued();
    if (connection_->dead() || (XEventsQueued(display, QueuedAlready) == 0 && !connection_->has_kept_events())) break;
  }
  if (!connection_->dead()) return true;
  // The watch ends with this answer; the session says it once.
  session_.report_lost();
  return false;
}

std::int64_t X11Workspace::active_pid() {
  auto active = active_window(*connection_);
  if (!active) return -1;
  connection_->discard_queued_events();
  // The owner alone: a window the focus comes to for the first time costs
  // one request here, not all its facts.
  return owner_pid(*connection_, *active).value_or(-1);
}

void X11Workspace::read_active_application() {
  ErrorTrap trap(connection_->display());
  const std::int64_t pid = active_pid();
  if (pid > 0 && pid != last_active_pid_) notify(&WorkspaceCallbacks::app_activated, "app activated");
  if (pid > 0) last_active_pid_ = pid;
}

bool X11Workspace::on_active_settled() {
  if (!settle_timer_.take() || !active_pending_) return true;
  active_pending_ = false;
  if (!connection_ || connection_->dead()) return true;
  // What arrived meanwhile first, so that the read sees the latest.
  if (!handle_events()) return true;
  if (active_pending_) return true;  // armed again by a change just read
  read_active_application();
  // The read may have taken in events that no readable socket announces.
  if (connection_->has_kept_events() || XEventsQueued(connection_->display(), QueuedAlready) > 0) handle_events();
  return true;
}

void X11Workspace::handle_queued() {
  Display* display = connection_->display();
  const int randr_base = connection_->randr_event_base();
  bool screens_changed = false;
  bool active_changed = false;
  // The events the lookups drained first (they were applied already), then those waiting.
  std::vector<XEvent> events = connection_->take_kept_events();
  for (;;) {
    XEvent event;
    if (!events.empty()) {
      event = events.front();
      events.erase(events.begin());
    } else if (XPending(display) > 0) {
      XNextEvent(display, &event);
      connection_->apply(event);
    } else {
      break;
    }
    if ((randr_base >= 0 && (event.type == randr_base + RRScreenChangeNotify || event.type == randr_base + RRNotify)) ||
        (event.type == ConfigureNotify && event.xconfigure.window == connection_->root())) {
      // A monitor set or deleted (`xrandr --setmonitor`) comes as the root's
      // ConfigureNotify alone.
      screens_changed = true;
    } else if ((event.type == PropertyNotify && event.xproperty.window == connection_->root() &&
                event.xproperty.atom == connection_->atoms().net_active_window) ||
               event.type == FocusIn) {
      active_changed = true;
    } else if (screen_saver_event_base_ >= 0 && event.type == screen_saver_event_base_ + ScreenSaverNotify) {
      // In the order they came: the screens went dark, then woke.
      const auto& notice = reinterpret_cast<const XScreenSaverNotifyEvent&>(event);
      if (notice.state == ScreenSaverOn) notify(&WorkspaceCallbacks::screens_did_sleep, "screens did sleep");
      if (notice.state == ScreenSaverOff) notify(&WorkspaceCallbacks::screens_did_wake, "screens did wake");
    }
  }
  if (active_changed && !active_pending_) {
    if (settle_watched_ && settle_timer_.arm(kActiveWindowSettle)) {
      active_pending_ = true;
    } else {
      read_active_application();
    }
  }
  if (screens_changed) notify(&WorkspaceCallbacks::screen_parameters_changed, "screen parameters changed");
}

}  // namespace tessmar::platform::x11
