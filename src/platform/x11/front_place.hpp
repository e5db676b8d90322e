#pragma once
// Where an overlay shown "in front of all windows" goes: above every
// application window, yet below the layers that stay in front of the
// overlays (docks and panels, notifications, on-screen displays, and the
// menus and tooltips nobody manages), so that those stay readable.

#include "platform/x11/xlib.hpp"

#include <unordered_set>
#include <vector>

#include "platform/x11/connection.hpp"

namespace tessmar::platform::x11 {

// What one of the root's children is to the placement.
enum class StackRole {
  Unmapped,  // not on screen: not in the way
  Normal,    // an application window (or the desktop): the overlays go above
  Front,     // a window of the layers that stay in front: the overlays go below
  Overlay,   // one of the program's own overlays
};

struct FrontPlace {
  // The window to stack relative to (None: on top of everything).
  Window sibling = None;
  bool below = false;  // below the sibling (else above it)
  // The overlay stands there already: no request is needed.
  bool in_place = false;
};

// The place for `overlay` among the root's children, bottom to top, given
// the role of each: directly above the topmost application window, else
// below the lowest window of the front layers, else on top.
FrontPlace front_place(const std::vector<Window>& children, const std::vector<StackRole>& roles, Window overlay);

// The role of each of the root's children (bottom to top), from what the
// connection knows of the windows (see WindowCache).
std::vector<StackRole> stack_roles(const Connection& connection, const std::vector<Window>& children,
                                   const std::unordered_set<Window>& overlays);

}  // namespace tessmar::platform::x11
