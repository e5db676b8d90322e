#pragma once
// The window list and the frontmost process, read from the window manager's
// EWMH properties and the X stacking order.
//
// Each managed window is listed by its client window id (the id that
// _NET_ACTIVE_WINDOW names and that raising and ordering take) with the
// bounds of the manager's frame around it. The program's own overlay windows,
// which no manager sees, are placed where their dimming reaches in the X
// stacking order (see dimming_place).

#include <atomic>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/window_server.hpp"
#include "platform/x11/session.hpp"
#include "platform/x11/window_cache.hpp"

namespace tessmar::platform::x11 {

// Where the overlay at `index` of the root's children (bottom to top)
// dims from: an overlay dims the windows its patches cover as if it lay
// above them (see dim_plan.hpp), and windows off screen or beyond its
// display are none of its business. So it is listed above each window
// above it that is either dimmed by a patch of its own standing directly
// above it, not viewable, or outside its frame, up to the window the
// program placed it below (Session::placement). Patches are not listed.
// Answers the index of the last child passed (`index` when none).
std::size_t dimming_place(const Connection& connection, const std::vector<Window>& children, std::size_t index,
                          const std::unordered_set<Window>& own, const Session::Placement& placement,
                          const std::vector<const WindowFacts*>& client_facts,
                          const std::unordered_map<Window, std::size_t>& client_of_frame);

class X11WindowServer final : public WindowServer {
 public:
  explicit X11WindowServer(Session& session);
  ~X11WindowServer() override;
  X11WindowServer(const X11WindowServer&) = delete;
  X11WindowServer& operator=(const X11WindowServer&) = delete;

  // Front to back: the managed clients in the manager's stacking order
  // (_NET_CLIENT_LIST_STACKING reversed) with the overlays inserted above
  // the client whose frame lies directly below where their dimming reaches
  // among the root's children (dimming_place). With kWindowListOptionOnScreenOnly, windows that are not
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
  bool wait_for_focus_change(std::chrono::milliseconds timeout) override;
  void interrupt_waits() override;

 private:
  // The clients bottom to top, and the root's children (bottom to top).
  std::vector<Window> clients_of(const Connection& connection, const std::vector<Window>& children);

  Session& session_;
  std::atomic<bool> said_no_manager_{false};
  int wake_fd_ = -1;  // interrupt_waits
};

}  // namespace tessmar::platform::x11
