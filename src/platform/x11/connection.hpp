#pragma once
// One connection to the X server, with its atoms. A connection is used by one
// thread at a time; each thread that talks to the server has its own (see
// Session) and so do the components that wait for events.

#include "platform/x11/xlib.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/x11/atoms.hpp"
#include "platform/x11/root_cache.hpp"
#include "platform/x11/window_cache.hpp"
#include "result.hpp"

namespace tessmar::platform::x11 {

class Connection {
 public:
  // Opens the display `name` (empty: the DISPLAY environment variable).
  // Fails with "cannot open X display {name}" when there is no server.
  static Result<std::unique_ptr<Connection>> open(const std::string& name);

  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Display* display() const { return display_; }
  Window root() const { return root_; }
  int screen() const { return screen_; }
  int fd() const { return ConnectionNumber(display_); }
  const Atoms& atoms() const { return atoms_; }

  // True once the connection to the server was lost; every request on it
  // then fails at once, and the owner should open a new connection.
  bool dead() const { return dead_.load(); }

  // Sends the queued requests to the server.
  void flush() const;

  // Whether the server offers RandR 1.5 monitors (asked once).
  bool has_randr_monitors() const;
  // The RandR event base, or -1 without RandR.
  int randr_event_base() const;

  // Throws away the events queued on this connection (for connections that
  // only make requests and never wait for events), after noting in the
  // caches what they change.
  void discard_queued_events() const;

  // Asks for the root's property changes (once: a connection given back
  // to the session and handed out again keeps them, for changing the
  // event selection of the root makes the server walk every window).
  void watch_root_properties();

  // Asks for the root's events and keeps the root cache (see RootCache); for
  // connections that only make requests.
  void track_root();
  bool tracks_root() const { return tracks_root_; }
  // Whether the root cache follows the root's properties (the manager's
  // lists, the active window, the manager's check): with track_root or
  // watch_root_properties.
  bool caches_root_properties() const { return tracks_root_ || watches_root_properties_; }

  // Takes in the events that arrived (without a round trip) and notes what
  // they change; then the caches are as current as the connection can know.
  void refresh() const;

  // Notes in the caches what an event read by the owner changes.
  void apply(XEvent& event) const;

  // Whether an event applied since the last call may have changed what the
  // caches follow (the windows, their stacking, the manager's lists, the
  // active window, the monitors); property changes the caches do not follow
  // (opacity, user time...) do not count. Clears the mark.
  bool take_change() const { return std::exchange(changed_, false); }

  // Whether an event applied since the last call moved the input focus to
  // a window the connection watches or changed the active window (on a
  // connection that follows the root's properties). Clears the mark.
  bool take_focus_change() const { return std::exchange(focus_changed_, false); }

  // For an owner that handles the events itself: the events the lookups
  // drain (discard_queued_events, refresh) are kept for it, in order.
  void keep_drained_events() { keep_drained_ = true; }
  std::vector<XEvent> take_kept_events() const { return std::exchange(kept_, {}); }
  bool has_kept_events() const { return !kept_.empty(); }

  // The program restacked `window` with the request it made last (see
  // RootCache::restacked).
  void note_restack(Window window, Window sibling, bool below) const {
    root_cache_.restacked(window, sibling, below, NextRequest(display_) - 1);
  }

  // What this connection remembers of the root (empty unless track_root).
  RootCache& root_cache() const { return root_cache_; }

  // What this connection remembers of the windows it lists (see WindowCache);
  // kept current by discard_queued_events.
  WindowCache& window_cache() const { return window_cache_; }

  // Called with every event applied that may have changed the root's
  // children (their order, mapping or geometry) or what is known of them
  // (the manager's list of its clients, a window's type), on the
  // connection's thread, after the caches took it in. One listener; an
  // empty one removes it.
  void set_stacking_listener(std::function<void(const XEvent&)> listener) const {
    stacking_listener_ = std::move(listener);
  }

  // Stops the events about the cached windows and forgets them (for a
  // connection that lives on where nobody reads its events any more).
  void forget_windows() const;

 private:
  Connection(Display* display);
  static void on_lost(Display* display, void* self);
  // Applies (and keeps, where asked) every event XEventsQueued counts in `mode`.
  void drain(int mode) const;

  Display* display_;
  Window root_;
  int screen_;
  Atoms atoms_;
  std::atomic<bool> dead_{false};
  mutable int randr_state_ = -1;  // -1 not asked yet, 0 none, 1 present without monitors, 2 with monitors
  mutable int randr_event_base_ = -1;
  mutable WindowCache window_cache_;
  mutable RootCache root_cache_;
  mutable bool tracks_root_ = false;
  bool watches_root_properties_ = false;
  bool keep_drained_ = false;
  mutable bool changed_ = false;
  mutable bool focus_changed_ = false;
  mutable std::vector<XEvent> kept_;
  mutable std::function<void(const XEvent&)> stacking_listener_;
};

}  // namespace tessmar::platform::x11
