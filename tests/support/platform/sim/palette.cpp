#include "support/platform/sim/palette.hpp"

#include <array>

namespace tessmar::platform::sim {

Rgb app_color(std::size_t app_index) {
  static constexpr std::array<Rgb, 10> kPalette{{
      {230, 80, 70},    // red
      {70, 150, 230},   // blue
      {90, 190, 100},   // green
      {240, 180, 50},   // amber
      {170, 100, 210},  // violet
      {60, 190, 190},   // teal
      {240, 130, 180},  // pink
      {150, 120, 80},   // brown
      {200, 210, 70},   // lime
      {110, 120, 230},  // indigo
  }};
  return kPalette[app_index % kPalette.size()];
}

}  // namespace tessmar::platform::sim
