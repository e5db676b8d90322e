#pragma once
// Overlay windows on X11: override-redirect (no window manager sees them),
// undecorated, with a 32-bit ARGB visual when the server has one, tinted by
// their background pixel and made translucent through
// _NET_WM_WINDOW_OPACITY, which the compositing manager applies.
//
// Translucency needs a compositing manager; without one a 32-bit window
// shows black. While none owns the _NET_WM_CM_Sn selection the overlays are
// kept off screen (an empty bounding shape: they keep their place in the
// stacking order, but show nothing); that is said once in the log each time
// the manager goes. When one starts, every overlay shows again where the
// program last put it. With a watch (X11Desktop passes the main loop's) the
// selection is followed as it changes; without one it is read at each build.
//
// An overlay put "in front of all windows" stands above every application
// window but below docks and panels, notifications, on-screen displays and
// menus (see front_place.hpp), also those that come later; one of them that
// the manager stacks below an application window is raised by the manager
// when asked (see dim_plan.hpp). An overlay ordered below a window or in
// front stays there as the windows around it change: the main loop watches
// the calling thread's connection, and when the manager raises, maps,
// moves or lowers a window (or lists a client, or a window's type changes)
// the overlay's dimming is brought back to its place, with patches where
// they cost less than a restack (dim_plan.hpp). Nothing polls while the
// windows are still.

#include "platform/main_loop.hpp"
#include "platform/native_window.hpp"
#include "platform/overlay_window.hpp"
#include "platform/x11/compositor_watch.hpp"
#include "platform/x11/fd_watch.hpp"
#include "platform/x11/session.hpp"

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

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

struct OverlayState;

class X11OverlayWindows final : public OverlayWindows {
 public:
  X11OverlayWindows(Session& session, MainLoop& loop, FdWatcher watcher = {})
      : session_(session), loop_(loop), watcher_(std::move(watcher)) {}
  ~X11OverlayWindows() override;

  // An unmapped window at alpha 1.0 with a clear background, labelled by its
  // WM_CLASS ("tessmar") and _NET_WM_PID. Uses the calling (main) thread's
  // connection; animated fades are stepped by timers on the main loop.
  std::unique_ptr<OverlayWindow> build(const std::string& label, const core::displays::Rect& frame) override;

  // Whether the overlays show: a compositing manager runs.
  bool compositor_running();

 private:
  void watch_compositor();
  void on_compositor_change(bool running);
  // Follows the stacking on the overlays' connection (once, at the first build).
  void follow_stacking(const std::shared_ptr<Connection>& connection);
  void on_stacking_event(const XEvent& event);
  void keep_in_place();

  Session& session_;
  MainLoop& loop_;
  FdWatcher watcher_;
  std::unique_ptr<CompositorWatch> watch_;
  bool watch_tried_ = false;
  bool said_no_compositor_ = false;
  std::vector<std::weak_ptr<OverlayState>> overlays_;
  std::weak_ptr<Connection> followed_;
  std::function<void()> unwatch_;
  bool keep_posted_ = false;
  // Shared with the tasks posted to the loop, which may outlive this object.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tessmar::platform::x11
