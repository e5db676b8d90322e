#include "platform/overlay/overlay_state.hpp"

#include <algorithm>

namespace tessmar::platform::overlay {

double pair_opacity(const OverlayPair& pair, std::uint8_t global_intensity) {
  const unsigned percent = std::min<unsigned>(pair.intensity_override.value_or(global_intensity), 100);
  return percent / 100.0;
}

}  // namespace tessmar::platform::overlay
