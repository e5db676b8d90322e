#pragma once
// Ordering one member of a pair below an anchor, rebuilding it once when its
// window has dropped out of the window server.

#include <cstdint>
#include <string>

#include "platform/desktop.hpp"
#include "platform/overlay/overlay_state.hpp"
#include "platform/overlay/swap_member.hpp"

namespace tessmar::platform::overlay {

// order_below_verified on the member; when that asks for a rebuild, replaces
// the member (its new window at `rebuild_alpha`), tints the new window and
// orders it below the anchor once more, without looking at that answer.
void order_member_below(Desktop& desktop, const std::string& display_id, OverlayPair& pair, MemberSlot slot,
                        std::uint32_t anchor, double rebuild_alpha);

}  // namespace tessmar::platform::overlay
