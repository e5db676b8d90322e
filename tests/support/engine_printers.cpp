/*
 * Writes engine values as short text for failed assertions. GoogleTest finds PrintTo by
 * argument-dependent lookup, so each overload has to sit in the namespace of the type it prints.
 */
#include "support/engine_printers.hpp"

#include "core/json/json.hpp"

namespace tessmar::core::displays {
void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << json::short_number(r.x) << ", " << json::short_number(r.y) << ", " << json::short_number(r.width) << "x"
      << json::short_number(r.height) << ")";
}
}  // namespace tessmar::core::displays

namespace tessmar::core::engine {
void PrintTo(const DisplayAnchor& a, std::ostream* os) { *os << a.display_id << ":" << a.wid; }

// Full-screen rects and exempt windows appear only as counts, so two unequal targets that differ
// just in those values can print alike.
void PrintTo(const HighlightTarget& t, std::ostream* os) {
  *os << "{anchor " << t.anchor_wid << " rects [";
  // No separator is needed, as each rect brings its own parentheses.
  for (const auto& r : t.rects) displays::PrintTo(r, os);
  *os << "] fs " << t.fullscreen_rects.size() << " exempt " << t.exempt_wids.size() << " anchors [";
  for (const auto& a : t.display_anchors) {
    PrintTo(a, os);
    *os << " ";
  }
  *os << "] app_changed " << t.app_changed << "}";
}

void PrintTo(const TickEvent& e, std::ostream* os) {
  if (std::holds_alternative<TickEvent::RestBreakRemind>(e.value))
    *os << "RestBreakRemind";
  else if (auto* s = std::get_if<TickEvent::ForceBreakStart>(&e.value))
    *os << "ForceBreakStart(" << s->minutes << ")";
  else
    *os << "ForceBreakEnd";
}
}  // namespace tessmar::core::engine
