#pragma once
// The monitors of the screen as RandR reports them, in X root coordinates
// (origin at the top-left corner of the root window, y downward).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/x11/connection.hpp"
#include "platform/x11/monitor.hpp"

namespace tessmar::platform::x11 {

// The active monitors, the primary one first, the others in RandR's order.
// Without RandR 1.5 (or when it lists none) the whole root window is one
// monitor named after the screen.
std::vector<Monitor> read_monitors(const Connection& connection);

// Root coordinates of the primary monitor's top-left corner: the origin of
// the program's global top-left space.
struct Origin {
  int x = 0;
  int y = 0;
};
Origin primary_origin(const Connection& connection);

}  // namespace tessmar::platform::x11
