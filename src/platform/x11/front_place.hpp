#pragma once
// Where an overlay shown "in front of all windows" goes: above every
// application window, yet below the layers that stay in front of the
// overlays (docks and panels, notifications, on-screen displays, and the
// menus and tooltips nobody manages), so that those stay readable.

#include "platform/x11/xlib.hpp"

#include <vector>

#include "platform/x11/stack_view.hpp"

namespace tessmar::platform::x11 {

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

}  // namespace tessmar::platform::x11
