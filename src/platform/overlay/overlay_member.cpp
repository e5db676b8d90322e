/*
 * Creates overlay windows in a hidden state and changes their colour and opacity afterwards.
 */
#include "platform/overlay/overlay_member.hpp"

#include "log/log.hpp"
#include "platform/overlay/log_target.hpp"

namespace tessmar::platform::overlay {

std::optional<OverlayMember> create_overlay(OverlayWindows& windows, const std::string& label,
                                            const core::displays::Rect& frame) {
  auto window = windows.build(label, frame);
  if (!window) return std::nullopt;
  NativeWindow* native = window->native();
  if (!native) {
    window->destroy();
    return std::nullopt;
  }
  native->set_opaque(false);
  native->set_background_color(WindowColor::clear_color());
  native->set_has_shadow(false);
  native->set_ignores_mouse_events(true);
  native->set_collection_behavior(kOverlayCollectionBehavior);
  // Alpha 0 has to come before order_front_regardless, or the new window could show up in the
  // moment before order_out.
  native->set_alpha(0.0);
  native->order_front_regardless();
  native->order_out();
  log::info(kLogTarget, "overlay window created: {} at ({}, {}) {}x{}", label, frame.x, frame.y, frame.width,
            frame.height);
  // Moving the unique_ptr does not move the window it owns, so the native pointer fetched earlier
  // stays valid.
  return OverlayMember{std::move(window), native};
}

void tint(NativeWindow& window, const std::array<std::uint8_t, 3>& rgb) {
  // Scales each channel from 0..255 to 0..1; 51, for example, becomes 0.2.
  window.set_background_color(WindowColor::srgb(rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0, 1.0));
}

void fade(NativeWindow& window, bool animate, double alpha, double seconds) {
  if (animate)
    window.set_alpha_animated(alpha, seconds);
  else
    window.set_alpha(alpha);
}

}  // namespace tessmar::platform::overlay
