#pragma once
// The work of the overlay driver's main-thread tasks. Each runs with the
// driver's state locked, on the main thread.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/displays/displays.hpp"
#include "core/engine/highlight_target.hpp"
#include "platform/desktop.hpp"
#include "platform/overlay/overlay_state.hpp"

namespace tessmar::platform::overlay {

// Every visible pair back below its recorded anchor (in front of all windows
// when it has none); hidden pairs are left alone.
void reassert_z_order(Desktop& desktop, OverlayInner& inner);

// Applies a target (none: dim everything) to every pair. An unchanged target
// only re-asserts the order.
void retarget_pairs(Desktop& desktop, OverlayInner& inner, const std::optional<core::engine::HighlightTarget>& target,
                    bool animate);

// Creates, updates and removes pairs to match the displays.
void reconcile_pairs(Desktop& desktop, OverlayInner& inner,
                     const std::vector<core::displays::DisplaySettings>& displays);

// Fades every visible pair out.
void hide_pairs(OverlayInner& inner, bool animate);

// Stores min(intensity, 100) and sets the shown member of every visible pair
// to its opacity at once.
void set_pairs_intensity(OverlayInner& inner, std::uint8_t intensity);

}  // namespace tessmar::platform::overlay
