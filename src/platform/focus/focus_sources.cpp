/*
 * Supplies a focus snapshot with its space queries, looked up late, and its clock.
 */
#include "platform/focus/focus_sources.hpp"

#include <utility>

namespace tessmar::platform::focus {

FocusSources::FocusSources(Desktop& desktop, MonotonicClock clock) : desktop_(desktop), clock_(std::move(clock)) {}

const SpaceQueries& FocusSources::spaces() const {
  // Concurrent first callers wait here; a lookup that throws leaves the flag unset, so the next
  // call tries again.
  std::call_once(lookup_once_, [this] { spaces_.emplace(desktop_.space_functions().lookup()); });
  return *spaces_;
}

std::chrono::steady_clock::time_point FocusSources::now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

}  // namespace tessmar::platform::focus
