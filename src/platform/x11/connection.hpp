#pragma once
// One connection to the X server, with its atoms. A connection is used by one
// thread at a time; each thread that talks to the server has its own (see
// Session) and so do the components that wait for events.

#include "platform/x11/xlib.hpp"

#include <atomic>
#include <memory>
#include <string>

#include "platform/x11/atoms.hpp"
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
  // window cache what they change.
  void discard_queued_events() const;

  // What this connection remembers of the windows it lists (see WindowCache);
  // kept current by discard_queued_events.
  WindowCache& window_cache() const { return window_cache_; }

  // Stops the events about the cached windows and forgets them (for a
  // connection that lives on where nobody reads its events any more).
  void forget_windows() const;

 private:
  Connection(Display* display);
  static void on_lost(Display* display, void* self);

  Display* display_;
  Window root_;
  int screen_;
  Atoms atoms_;
  std::atomic<bool> dead_{false};
  mutable int randr_state_ = -1;  // -1 not asked yet, 0 none, 1 present without monitors, 2 with monitors
  mutable int randr_event_base_ = -1;
  mutable WindowCache window_cache_;
};

}  // namespace tessmar::platform::x11
