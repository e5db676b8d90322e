/*
 * Puts the shown member of each visible pair back into its place in the window order, working from
 * the anchor recorded in the pair, so the caller needs no target.
 */
#include "platform/overlay/order_member.hpp"
#include "platform/overlay/overlay_tasks.hpp"

namespace tessmar::platform::overlay {

void reassert_z_order(Desktop& desktop, OverlayInner& inner) {
  for (auto& [id, pair] : inner.pairs) {
    if (!pair.visible) continue;
    if (pair.anchor)
      order_member_below(desktop, id, pair, MemberSlot::Shown, *pair.anchor, pair_opacity(pair, inner.intensity));
    else
      pair.shown().native->order_front_regardless();
  }
}

}  // namespace tessmar::platform::overlay
