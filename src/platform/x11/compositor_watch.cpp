/*
 * Keeps a flag telling whether the compositing manager selection has an owner, on a connection of
 * its own. start selects the XFixes events, reads the owner once for the first value and hands the
 * socket to the main loop, which then calls handle_events. That drains the queue, updates the flag
 * and calls on_change when the value differs from before.
 */
#include "platform/x11/compositor_watch.hpp"

#include <X11/extensions/Xfixes.h>

#include <string>

#include "platform/x11/errors.hpp"

namespace tessmar::platform::x11 {

// Screen 0 uses the atom interned when the connection opened; another screen, say 1, has
// _NET_WM_CM_S1 interned on each call.
Atom compositor_selection(const Connection& connection) {
  if (connection.screen() == 0) return connection.atoms().net_wm_cm_s0;
  const std::string name = "_NET_WM_CM_S" + std::to_string(connection.screen());
  return XInternAtom(connection.display(), name.c_str(), False);
}

Result<std::unique_ptr<CompositorWatch>> CompositorWatch::start(Session& session, const FdWatcher& watcher,
                                                                std::function<void(bool running)> on_change) {
  if (!watcher) return fail("the main loop cannot watch the X connection");
  auto opened = session.open_connection();
  if (!opened) return fail(opened.error());
  std::unique_ptr<CompositorWatch> watch(new CompositorWatch(session, std::move(*opened), std::move(on_change)));
  const Connection& c = *watch->connection_;
  Display* display = c.display();
  int error_base = 0;
  if (!XFixesQueryExtension(display, &watch->event_base_, &error_base)) return fail("the X server has no XFixes");
  int major = 0;
  int minor = 0;
  XFixesQueryVersion(display, &major, &minor);
  ErrorTrap trap(display);
  const Atom selection = compositor_selection(c);
  // Asked for before the owner is read, so that no change after the read
  // goes unnoticed.
  XFixesSelectSelectionInput(display, c.root(), selection,
                             XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                 XFixesSelectionClientCloseNotifyMask);
  watch->running_ = XGetSelectionOwner(display, selection) != None;
  if (!trap.sync_ok()) return fail("the X server refused the selection events");
  // The callback holds a plain pointer, which stays valid because the destructor removes the watch
  // before the object goes.
  CompositorWatch* self = watch.get();
  watch->unwatch_ = watcher(c.fd(), [self] { return self->handle_events(); });
  if (!watch->unwatch_) return fail("the main loop cannot watch the X connection");
  return watch;
}

CompositorWatch::~CompositorWatch() {
  // Empty when start failed before the watch was set up.
  if (unwatch_) unwatch_();
}

bool CompositorWatch::handle_events() {
  Display* display = connection_->display();
  // Compared once after the whole queue: an owner that leaves and is replaced within one batch
  // causes no callback.
  const bool before = running_;
  while (!connection_->dead() && XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != event_base_ + XFixesSelectionNotify) continue;
    const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
    // The other two subtypes report the owner's window or client gone, so they mean not running.
    running_ = notify.subtype == XFixesSetSelectionOwnerNotify && notify.owner != None;
  }
  if (connection_->dead()) {
    session_.report_lost();
    return false;
  }
  if (running_ != before && on_change_) on_change_(running_);
  return true;
}

}  // namespace tessmar::platform::x11
