#pragma once
// Overlay windows on X11: override-redirect (no window manager sees them),
// undecorated, with a 32-bit ARGB visual when the server has one, tinted by
// their background pixel and made translucent through
// _NET_WM_WINDOW_OPACITY, which the compositing manager applies.
//
// Translucency needs a compositing manager. While none owns the _NET_WM_CM_Sn
// selection build() answers nullptr, so that no opaque overlay ever hides the
// screen, and says so once in a warning.

#include "platform/main_loop.hpp"
#include "platform/native_window.hpp"
#include "platform/overlay_window.hpp"
#include "platform/x11/session.hpp"

#include <array>
#include <chrono>
#include <memory>

namespace tessmar::platform::x11 {

// The fade step of animated opacity changes.
inline constexpr std::chrono::milliseconds kFadeStep{16};

// When a window just mapped has its background repainted, for compositing
// managers that missed the damage of the map.
inline constexpr std::array<std::chrono::milliseconds, 2> kRepaintAfterMap{std::chrono::milliseconds(50),
                                                                           std::chrono::milliseconds(250)};

// _NET_WM_WINDOW_OPACITY for an alpha: 0xFFFFFFFF × alpha, alpha clamped to 0..1.
std::uint32_t opacity_property_value(double alpha);

// The pixel value of a colour in a TrueColor visual with these masks; with
// `argb`, the bits outside the colour masks carry the alpha and the colour
// is premultiplied, as compositing managers expect.
unsigned long pixel_for(const WindowColor& color, unsigned long red_mask, unsigned long green_mask,
                        unsigned long blue_mask, bool argb);

class X11OverlayWindows final : public OverlayWindows {
 public:
  X11OverlayWindows(Session& session, MainLoop& loop) : session_(session), loop_(loop) {}

  // An unmapped window at alpha 1.0 with a clear background, labelled by its
  // WM_CLASS ("tessmar") and _NET_WM_PID. Uses the calling (main) thread's
  // connection; animated fades are stepped by timers on the main loop.
  std::unique_ptr<OverlayWindow> build(const std::string& label, const core::displays::Rect& frame) override;

 private:
  bool compositor_running(const Connection& connection) const;

  Session& session_;
  MainLoop& loop_;
  bool warned_no_compositor_ = false;
};

}  // namespace tessmar::platform::x11
