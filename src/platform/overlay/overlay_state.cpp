/*
 * Turns a pair's intensity percentage into a window alpha.
 */
#include "platform/overlay/overlay_state.hpp"

#include <algorithm>

#include "core/config/profile.hpp"

namespace tessmar::platform::overlay {

double pair_opacity(const OverlayPair& pair, std::uint8_t global_intensity) {
  // An override of 0 still counts as set and gives 0.0; an override of 140 gives 1.0.
  const unsigned percent =
      std::min<unsigned>(pair.intensity_override.value_or(global_intensity), core::config::kMaxIntensity);
  return percent / 100.0;
}

}  // namespace tessmar::platform::overlay
