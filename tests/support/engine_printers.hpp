#pragma once
// Readable test failure output for engine values.

#include <ostream>

#include "core/displays/displays.hpp"
#include "core/engine/highlight_target.hpp"
#include "core/engine/tick_event.hpp"

namespace tessmar::core::displays {
void PrintTo(const Rect& r, std::ostream* os);
}  // namespace tessmar::core::displays

namespace tessmar::core::engine {
void PrintTo(const DisplayAnchor& a, std::ostream* os);
void PrintTo(const HighlightTarget& t, std::ostream* os);
void PrintTo(const TickEvent& e, std::ostream* os);
}  // namespace tessmar::core::engine
