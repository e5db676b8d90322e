#pragma once
// The windowing system's own window behind an overlay: opacity, colour,
// click-through, spaces and its place in the window order.

#include <cstdint>

namespace tessmar::platform {

// Collection behaviour bits, with the system's values.
inline constexpr std::uint64_t kCollectionCanJoinAllSpaces = 1;
inline constexpr std::uint64_t kCollectionStationary = 16;
inline constexpr std::uint64_t kCollectionIgnoresCycle = 64;
inline constexpr std::uint64_t kCollectionFullScreenAuxiliary = 256;
// What the overlays use: on every space, fixed, not in the window cycle,
// beside fullscreen windows.
inline constexpr std::uint64_t kOverlayCollectionBehavior = 337;

// Where order_window puts a window relative to another, with the system's values.
enum class WindowOrderingMode : std::int32_t { Below = -1, Out = 0, Above = 1 };

// A window background colour: clear, or an sRGB colour with components 0..1.
struct WindowColor {
  bool clear = true;
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1.0;

  static WindowColor clear_color() { return {}; }
  static WindowColor srgb(double r, double g, double b, double a = 1.0) { return {false, r, g, b, a}; }
  bool operator==(const WindowColor&) const = default;
};

// Every call is meant for the main thread. After the owning OverlayWindow was
// destroyed every call does nothing (reads answer 0).
class NativeWindow {
 public:
  virtual ~NativeWindow() = default;

  virtual void set_opaque(bool opaque) = 0;
  virtual void set_background_color(const WindowColor& color) = 0;
  virtual void set_has_shadow(bool has_shadow) = 0;
  virtual void set_ignores_mouse_events(bool ignores) = 0;
  virtual void set_collection_behavior(std::uint64_t behavior) = 0;

  // The window's opacity, 0..1 (values above 1 are passed on as given).
  virtual void set_alpha(double alpha) = 0;
  virtual double alpha() const = 0;
  // Sets the opacity through the animation context: the window reaches
  // `alpha` over `duration_seconds`; alpha() answers the target at once.
  virtual void set_alpha_animated(double alpha, double duration_seconds) = 0;
  // Brings this window to `alpha` while `outgoing` goes to 0, both over
  // `duration_seconds`, so that where the two cover the same place their
  // combined darkness (1 − (1 − a)(1 − b) for opacities a and b) moves
  // evenly from what it was to `alpha`: two separate fades would let it
  // sag in between. alpha() of both answers the targets at once.
  virtual void cross_fade(NativeWindow& outgoing, double alpha, double duration_seconds) = 0;

  // Puts the window on screen in front of all windows, also when the program
  // is not the active application.
  virtual void order_front_regardless() = 0;
  // Takes the window off screen (out of the on-screen window list).
  virtual void order_out() = 0;
  // Orders the window relative to another (its window number; 0 means "all
  // windows"): Below puts it directly behind that window, Above directly in
  // front, Out takes it off screen. The window server does not promise the
  // result: callers check the window list afterwards.
  virtual void order_window(WindowOrderingMode mode, std::int64_t relative_to) = 0;

  // The window's number in the window server's list (as WindowRow::number).
  virtual std::int64_t window_number() const = 0;
};

}  // namespace tessmar::platform
