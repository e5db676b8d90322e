#pragma once
// The window list and the frontmost process, read from the window manager's
// EWMH properties and the X stacking order.
//
// Each managed window is listed by its client window id (the id that
// _NET_ACTIVE_WINDOW names and that raising and ordering take) with the
// bounds of the manager's frame around it. The program's own overlay windows,
// which no manager sees, are placed where they sit in the X stacking order.

#include <atomic>

#include "platform/window_server.hpp"
#include "platform/x11/session.hpp"

namespace tessmar::platform::x11 {

class X11WindowServer final : public WindowServer {
 public:
  explicit X11WindowServer(Session& session);
  ~X11WindowServer() override;
  X11WindowServer(const X11WindowServer&) = delete;
  X11WindowServer& operator=(const X11WindowServer&) = delete;

  // Front to back: the managed clients in the manager's stacking order
  // (_NET_CLIENT_LIST_STACKING reversed) with the overlays inserted above
  // the client whose frame lies directly below them among the root's
  // children. With kWindowListOptionOnScreenOnly, windows that are not
  // viewable (minimized, on another desktop, ordered out) or carry
  // _NET_WM_STATE_HIDDEN are left out; with kWindowListExcludeDesktopElements
  // desktop windows are. Windows that nobody manages other than the overlays
  // (other programs' menus and tooltips) are not listed. `relative_to` is
  // not used. Bounds are relative to the primary monitor's top-left corner.
  // Without a window manager (its lists are then left over or absent) the
  // root's mapped children that are not override-redirect are the clients,
  // in the server's stacking order; that no manager runs is logged once.
  std::vector<WindowRow> window_list(std::uint32_t options, std::uint32_t relative_to) override;

  // The owner of _NET_ACTIVE_WINDOW, or -1.
  std::int32_t frontmost_pid() override;
  std::int32_t own_pid() override;

  // Every fact the list and the frontmost process are made of is followed
  // by events on the calling thread's connection (see Connection::take_change).
  bool announces_changes() override { return true; }
  // Waits on the calling thread's connection for such an event.
  bool wait_for_change(std::chrono::milliseconds timeout) override;
  void interrupt_waits() override;

 private:
  // The clients bottom to top, and the root's children (bottom to top).
  std::vector<Window> clients_of(const Connection& connection, const std::vector<Window>& children);

  Session& session_;
  std::atomic<bool> said_no_manager_{false};
  int wake_fd_ = -1;  // interrupt_waits
};

}  // namespace tessmar::platform::x11
