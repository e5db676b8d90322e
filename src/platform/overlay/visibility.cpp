/*
 * Hides the pairs or changes their opacity directly on the shared overlay state. A pair hidden
 * here stays hidden until a later retarget cross-fades it in again.
 */
#include <algorithm>

#include "core/config/profile.hpp"
#include "platform/overlay/overlay_tasks.hpp"

namespace tessmar::platform::overlay {

void hide_pairs(OverlayInner& inner, bool animate) {
  inner.last_anchor.reset();
  inner.last_dim_all = false;
  inner.last_fullscreen.clear();
  for (auto& [id, pair] : inner.pairs) {
    if (pair.visible) {
      for (auto& m : pair.members) fade(*m.native, animate, 0.0, inner.fade_secs);
      pair.visible = false;
    }
    pair.anchor.reset();
  }
}

void set_pairs_intensity(OverlayInner& inner, std::uint8_t intensity) {
  inner.intensity = std::min(intensity, core::config::kMaxIntensity);
  // Hidden pairs need nothing now, as cross_fade reads the stored intensity when it shows them.
  for (auto& [id, pair] : inner.pairs)
    if (pair.visible) pair.shown().native->set_alpha(pair_opacity(pair, inner.intensity));
}

}  // namespace tessmar::platform::overlay
