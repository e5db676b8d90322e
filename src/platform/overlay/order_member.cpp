/*
 * Orders one member of a pair below an anchor and, if its window is lost, swaps in a new one for a
 * single further attempt.
 */
#include "platform/overlay/order_member.hpp"

#include "platform/overlay/order_below_verified.hpp"

namespace tessmar::platform::overlay {

namespace {

OverlayMember& member(OverlayPair& pair, MemberSlot slot) {
  return slot == MemberSlot::Spare ? pair.incoming() : pair.shown();
}

}  // namespace

void order_member_below(Desktop& desktop, const std::string& display_id, OverlayPair& pair, MemberSlot slot,
                        std::uint32_t anchor, double rebuild_alpha) {
  auto& server = desktop.window_server();
  if (order_below_verified(server, *member(pair, slot).native, anchor) != OrderOutcome::RebuildNeeded) return;
  if (!swap_member(desktop.overlay_windows(), display_id, pair, slot, rebuild_alpha)) return;
  // Fetched again because the swap replaced the member; the native pointer used above belonged to
  // the old one.
  auto& fresh = member(pair, slot);
  tint(*fresh.native, pair.tint);
  order_below_verified(server, *fresh.native, anchor);
}

}  // namespace tessmar::platform::overlay
