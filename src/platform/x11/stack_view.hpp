#pragma once
// What the overlays' placement sees of the root's children, bottom to top:
// each one's role (an application window, one of the layers that stay in
// front of the overlays, one of the program's own windows, or not on
// screen) and its frame. Built from what the connection knows (the root
// cache and the window cache), so that an unchanged desktop costs no request.

#include "platform/x11/xlib.hpp"

#include <unordered_set>
#include <vector>

#include "platform/x11/box.hpp"
#include "platform/x11/connection.hpp"

namespace tessmar::platform::x11 {

// What one of the root's children is to the placement.
enum class StackRole {
  Unmapped,  // not on screen: not in the way
  Normal,    // an application window (or the desktop): the overlays go above
  Front,     // a window of the layers that stay in front: docks and panels,
             // notifications, on-screen displays, menus nobody manages
  Overlay,   // one of the program's own windows (overlays and their patches)
};

struct StackEntry {
  Window window = None;
  StackRole role = StackRole::Unmapped;
  Box box;                   // the frame, borders included, relative to the root
  bool see_through = false;  // has an alpha channel: shows what lies below it
  // The client window the manager manages in this frame (None: nobody
  // manages it), and whether the manager keeps it below the other windows.
  Window client = None;
  bool kept_below = false;
  bool operator==(const StackEntry&) const = default;
};

// The root's children (bottom to top) as the placement sees them; `own` are
// the program's overlay windows and patches. Apply the events that arrived
// first (Connection::refresh).
std::vector<StackEntry> stack_view(const Connection& connection, const std::unordered_set<Window>& own);

// The roles alone, in the same order.
std::vector<StackRole> roles_of(const std::vector<StackEntry>& view);

}  // namespace tessmar::platform::x11
