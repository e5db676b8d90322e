#pragma once
// The colours the simulation paints applications in: one per application,
// by the order the applications were added.

#include <cstddef>

#include "support/platform/sim/png.hpp"

namespace tessmar::platform::sim {

Rgb app_color(std::size_t app_index);
// Windows of a process the scene does not know.
inline constexpr Rgb kUnknownAppColor{150, 150, 150};

}  // namespace tessmar::platform::sim
