#pragma once
// What the components of one X11 desktop share: the display name, one
// connection per thread that makes requests, and the ids of the program's
// own overlay windows.

#include "platform/x11/xlib.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/x11/connection.hpp"
#include "result.hpp"

namespace tessmar::platform::x11 {

struct SessionRegistry;

class Session {
 public:
  explicit Session(std::string display_name);

  const std::string& display_name() const { return display_name_; }

  // The calling thread's connection, opened on first use; nullptr when the
  // server cannot be reached (logged once until a connection succeeds
  // again) and, for good, once a connection to it was lost (see
  // report_lost). Only for requests: events are not read from it. It is
  // closed when the thread ends (or with the session), so short-lived worker
  // threads leave no connections behind.
  std::shared_ptr<Connection> thread_connection();

  // A connection of its own, for a component that waits for events (one
  // given back earlier when there is one, else a new one); fails once the
  // server was lost.
  Result<std::unique_ptr<Connection>> open_connection() const;

  // How a component gives its connection back when it ends, so that the next
  // one needs no new connection. Its event selections and caches stay (the
  // next owner reads the events that came meanwhile; changing the root's
  // selection makes the server walk every window). Safe from any thread,
  // also after the session ended (the connection is closed then).
  using ConnectionReturn = std::function<void(std::unique_ptr<Connection>)>;
  ConnectionReturn connection_return() const;

  // The server went away (a connection to it was lost): logged once, no
  // connection is opened again, and the handler runs once, on the thread
  // that noticed. Safe from any thread.
  void report_lost();
  bool lost() const;
  void set_lost_handler(std::function<void()> handler);

  // The program's own overlay windows and their patches (they are not
  // managed by the window manager, so the window list learns of them here).
  void add_overlay(Window window);
  void remove_overlay(Window window);
  std::unordered_set<Window> overlays() const;
  bool is_overlay(Window window) const;

  // Where the overlays stand as the program placed them, for the window
  // list: the frame an overlay is to stand directly below (None: in front,
  // or no such place), and for each patch its overlay and the frame it
  // dims (None: off screen). See dim_plan.hpp.
  struct Placement {
    std::unordered_map<Window, Window> sibling_of_overlay;
    struct Patch {
      Window overlay = None;
      Window dims = None;
    };
    std::unordered_map<Window, Patch> patches;
  };
  void set_overlay_sibling(Window overlay, Window sibling);
  void set_patch(Window patch, Window overlay, Window dims);
  Placement placement() const;

 private:
  std::string display_name_;
  std::shared_ptr<SessionRegistry> registry_;
};

}  // namespace tessmar::platform::x11
