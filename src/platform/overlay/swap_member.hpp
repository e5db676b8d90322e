#pragma once
// Rebuilding one member of a pair whose window dropped out of the window
// server for good (its display's device changed).

#include <cstdint>
#include <string>

#include "platform/overlay/overlay_state.hpp"
#include "platform/overlay_window.hpp"

namespace tessmar::platform::overlay {

enum class MemberSlot { Shown, Spare };

// Builds "overlay-{id}-{a|b}-r{n}" on the pair's frame, n taken from the
// process-wide rebuild counter (a failed rebuild uses up its number too),
// sets its alpha, puts it into the slot and destroys the old window. On a
// failed build logs an error and keeps the stale window. The new member is
// clear: the caller tints it. Answers whether the member was replaced.
bool swap_member(OverlayWindows& windows, const std::string& display_id, OverlayPair& pair, MemberSlot slot,
                 double alpha);

// The number the next rebuild will get.
std::uint64_t next_rebuild_number();

}  // namespace tessmar::platform::overlay
