#pragma once
// What one connection remembers of the root window: its children in the
// server's stacking order, the window manager's lists and active window,
// whether a manager runs, and the monitors; kept current from the events the
// connection asks for on the root (structure changes of its children,
// property changes, RandR changes), so that an unchanged desktop costs no
// request at all. Each value is read from the server again only after an
// event said it changed (or when the children's order cannot be followed).
//
// Events must be applied in the order the server sent them; a value read
// from the server is stored after the events queued before its reply were
// applied (Connection does both).

#include "platform/x11/xlib.hpp"

#include <optional>
#include <vector>

#include "platform/x11/atoms.hpp"
#include "platform/x11/monitor.hpp"

namespace tessmar::platform::x11 {

struct RootCache {
  std::optional<std::vector<Window>> children;  // bottom to top
  // The manager's lists (an empty optional inside: the property is absent).
  std::optional<std::optional<std::vector<Window>>> stacking_property;  // _NET_CLIENT_LIST_STACKING
  std::optional<std::optional<std::vector<Window>>> client_list;  // _NET_CLIENT_LIST
  std::optional<Window> active;  // None: no active window
  std::optional<bool> manager_running;
  Window manager_check = None;
  std::optional<std::vector<Monitor>> monitors;

  // Notes what an event changes. `randr_base` is -1 without RandR.
  void apply(const XEvent& event, const Atoms& atoms, Window root, int randr_base);

  // The program restacked one of the root's children itself: directly below
  // or above `sibling`, or on top (None). The server's event confirms it.
  void restacked(Window window, Window sibling, bool below);

  void clear();
};

}  // namespace tessmar::platform::x11
