#pragma once
// One overlay window: how it is built, tinted and faded.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/displays/displays.hpp"
#include "platform/overlay_window.hpp"

namespace tessmar::platform::overlay {

// A framework window together with its native window (owned by the former).
struct OverlayMember {
  std::unique_ptr<OverlayWindow> window;
  NativeWindow* native = nullptr;
};

// Builds a hidden, clear, shadowless, click-through overlay covering `frame`,
// on every space, at alpha 0, put on screen once and taken off again so that
// it exists in the window server. Nothing when the window cannot be built or
// has no native window (a window built without one is destroyed again).
std::optional<OverlayMember> create_overlay(OverlayWindows& windows, const std::string& label,
                                            const core::displays::Rect& frame);

// The window's background in the display's colour, fully opaque; its
// opacity is the window's alpha.
void tint(NativeWindow& window, const std::array<std::uint8_t, 3>& rgb);

// Sets the alpha, through the animation context over `seconds` when animate.
void fade(NativeWindow& window, bool animate, double alpha, double seconds);

}  // namespace tessmar::platform::overlay
