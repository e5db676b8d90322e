#pragma once
// Draws the simulated screen: the union of the displays, back to front: the
// desktop background, every on-screen window as a rectangle in its
// application's colour with a darker border and title strip, and the
// overlays alpha-blended with their tint. A window in front of the overlays
// shows in its full colour; the windows behind them look dimmed.

#include "support/platform/sim/png.hpp"
#include "support/platform/sim/state.hpp"

namespace tessmar::platform::sim {

inline constexpr Rgb kDesktopColor{48, 56, 72};
inline constexpr Rgb kOutsideColor{0, 0, 0};

// `scale` pixels per point. Fails when there is no display. The caller holds
// the state's mutex.
Result<Picture> render_scene(const State& state, double scale);

}  // namespace tessmar::platform::sim
