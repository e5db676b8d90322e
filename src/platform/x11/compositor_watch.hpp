#pragma once
// Whether a compositing manager runs, kept current: the owner of the
// _NET_WM_CM_Sn selection, watched through XFixes selection events on a
// connection of its own that the main loop watches.

#include <functional>
#include <memory>

#include "platform/x11/connection.hpp"
#include "platform/x11/fd_watch.hpp"
#include "platform/x11/session.hpp"
#include "result.hpp"

namespace tessmar::platform::x11 {

class CompositorWatch {
 public:
  // Opens the connection, reads the selection's owner and starts the watch;
  // `on_change` runs on the main loop each time a compositing manager starts
  // or goes away, with whether one runs now. Fails when the connection cannot
  // be made, XFixes is missing or the watch cannot be set up.
  static Result<std::unique_ptr<CompositorWatch>> start(Session& session, const FdWatcher& watcher,
                                                        std::function<void(bool running)> on_change);
  ~CompositorWatch();
  CompositorWatch(const CompositorWatch&) = delete;
  CompositorWatch& operator=(const CompositorWatch&) = delete;

  bool running() const { return running_; }

  // Reads what arrived (the watch's callback); false once the connection is lost.
  bool handle_events();

 private:
  CompositorWatch(Session& session, std::unique_ptr<Connection> connection, std::function<void(bool)> on_change)
      : session_(session), connection_(std::move(connection)), on_change_(std::move(on_change)) {}

  Session& session_;
  std::unique_ptr<Connection> connection_;
  std::function<void(bool)> on_change_;
  std::function<void()> unwatch_;
  int event_base_ = -1;
  bool running_ = false;
};

// The compositing manager selection of the connection's screen.
Atom compositor_selection(const Connection& connection);

}  // namespace tessmar::platform::x11
