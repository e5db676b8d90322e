#include "platform/x11/connection.hpp"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include <cstdlib>

#include "log/log.hpp"
#include "platform/x11/errors.hpp"

namespace tessmar::platform::x11 {

Result<std::unique_ptr<Connection>> Connection::open(const std::string& name) {
  install_error_handlers();
  const char* wanted = name.empty() ? nullptr : name.c_str();
  Display* display = XOpenDisplay(wanted);
  if (display == nullptr) {
    const char* shown = name.empty() ? std::getenv("DISPLAY") : name.c_str();
    return fail(
        fmt::format("cannot open X display {}", shown != nullptr && *shown != '\0' ? shown : "(DISPLAY unset)"));
  }
  std::unique_ptr<Connection> connection(new Connection(display));

  if (!connection->atoms_.intern(display)) return fail("cannot intern the X atoms");
  return connection;
}

Connection::Connection(Display* display)
    : display_(display), root_(DefaultRootWindow(display)), screen_(DefaultScreen(display)) {
  enter_own_connection(display_);
  XSetIOErrorExitHandler(display_, &Connection::on_lost, this);
}

Connection::~Connection() {
  remove_own_connection(display_);
  XCloseDisplay(display_);
}

void Connection::on_lost(Display*, void* self) {
  // Called by Xlib instead of exiting the process; the connection is unusable
  // from now on and its requests fail at once.
  static_cast<Connection*>(self)->dead_.store(true);
}

void Connection::flush() const {
  if (!dead()) XFlush(display_);
}

bool Connection::has_randr_monitors() const {
  if (randr_state_ < 0) {
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!dead() && XRRQueryExtension(display_, &event_base, &error_base) && XRRQueryVersion(display_, &major, &minor)) {
      randr_event_base_ = event_base;
      randr_state_ = (major > 1 || (major == 1 && minor >= 5)) ? 2 : 1;
    } else {
      randr_state_ = 0;
    }
  }
  return randr_state_ == 2;
}

int Connection::randr_event_base() const {
  has_randr_monitors();
  return randr_event_base_;
}

void Connection::forget_windows() const {
  if (!dead()) {
    ErrorTrap trap(display_);  // some of the windows may be gone
    for (Window window : window_cache_.watched()) XSelectInput(display_, window, NoEventMask);
    if (tracks_root_) {
      XSelectInput(display_, root_, NoEventMask);
      if (randr_event_base_ >= 0) XRRSelectInput(display_, root_, 0);
    }
    trap.sync_ok();
    discard_queued_events();
  }
  window_cache_.clear();
  root_cache_.clear();
  tracks_root_ = false;
}

namespace {

// Whether a property change is one the caches follow.
bool followed(Atom atom, const Atoms& a) {
  return atom == a.net_wm_state || atom == a.net_wm_window_type || atom == a.net_wm_pid || atom == XA_WM_CLASS ||
         atom == a.net_wm_name || atom == XA_WM_NAME || atom == a.net_client_list_stacking ||
         atom == a.net_client_list || atom == a.net_active_window || atom == a.net_supporting_wm_check;
}

// Whether an event may have changed the root's children (their order,
// mapping or geometry) or what the placement knows of them: the clients the
// manager names (a manager may map a frame before it lists the client in
// it), or a window's type.
bool restacks(const XEvent& event, const Atoms& atoms, Window root) {
  switch (event.type) {
    case PropertyNotify:
      return (event.xproperty.window == root && event.xproperty.atom == atoms.net_client_list) ||
             event.xproperty.atom == atoms.net_wm_window_type;
    case CreateNotify:
    case DestroyNotify:
    case MapNotify:
    case UnmapNotify:
    case ConfigureNotify:
    case ReparentNotify:
    case CirculateNotify:
    case GravityNotify: return true;
    default: return false;
  }
}

}  // namespace

void Connection::apply(XEvent& event) const {
  if (event.type != PropertyNotify || followed(event.xproperty.atom, atoms_)) changed_ = true;
  window_cache_.apply(event, atoms_);
  const Window focus_before = root_cache_.focus;
  if (tracks_root_) {
    if (randr_event_base_ >= 0 && event.type == randr_event_base_ + RRScreenChangeNotify)
      XRRUpdateConfiguration(&event);
    root_cache_.apply(event, atoms_, root_, randr_event_base_);
  } else if (watches_root_properties_) {
    root_cache_.apply(event, atoms_, root_, -1);
  }
  // A window the connection watches took the focus; or, while it knows of
  // no such window, the manager named another active window (the active
  // window the manager names after the focus moved is that window).
  if (root_cache_.focus != focus_before && root_cache_.focus != None) focus_changed_ = true;
  if (caches_root_properties() && root_cache_.focus == None && event.type == PropertyNotify &&
      event.xproperty.window == root_ && event.xproperty.atom == atoms_.net_active_window)
    focus_changed_ = true;
  if (stacking_listener_ && restacks(event, atoms_, root_)) stacking_listener_(event);
}

void Connection::drain(int mode) const {
  if (dead()) return;
  XEvent event;
  while (XEventsQueued(display_, mode) > 0) {
    XNextEvent(display_, &event);
    apply(event);
    if (keep_drained_) kept_.push_back(event);
  }
}

void Connection::discard_queued_events() const { drain(QueuedAlready); }

void Connection::refresh() const { drain(QueuedAfterReading); }

void Connection::watch_root_properties() {
  if (watches_root_properties_ || tracks_root_ || dead()) return;
  XSelectInput(display_, root_, PropertyChangeMask);
  watches_root_properties_ = true;
}

void Connection::track_root() {
  if (tracks_root_ || dead()) return;
  // The root's own ConfigureNotify tells of a change of the screen's
  // monitors that RandR sends no event of (`xrandr --setmonitor`).
  XSelectInput(display_, root_, StructureNotifyMask | SubstructureNotifyMask | PropertyChangeMask);
  if (randr_event_base() >= 0) {
    XRRSelectInput(display_, root_, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  }
  tracks_root_ = true;
}

}  // namespace tessmar::platform::x11
