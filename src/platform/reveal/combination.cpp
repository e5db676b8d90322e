/*
 * Maps the exact text of a mode to the modifier bits it needs and tests the flags for them.
 */
#include "platform/reveal/combination.hpp"

#include "platform/event_tap.hpp"

namespace tessmar::platform::reveal {

namespace {

// Comparing with the mask demands every bit: Control alone is non-zero against Control|Shift but
// not equal to it.
bool all_set(std::uint64_t flags, std::uint64_t mask) { return (flags & mask) == mask; }

}  // namespace

bool combination_held(std::string_view mode, std::uint64_t flags) {
  if (mode == "Fn") return all_set(flags, kEventFlagMaskSecondaryFn);
  if (mode == "Ctrl+Alt") return all_set(flags, kEventFlagMaskControl | kEventFlagMaskAlternate);
  if (mode == "Ctrl+Shift") return all_set(flags, kEventFlagMaskControl | kEventFlagMaskShift);
  return false;
}

}  // namespace tessmar::platform::reveal
