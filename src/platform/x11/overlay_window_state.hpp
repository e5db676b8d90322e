#pragma once
// The state of one X11 overlay window, shared by the window's handles, its
// fade and repaint timers and the placement (dimming.cpp, patches.cpp).
// Main thread only.

#include "platform/x11/xlib.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/main_loop.hpp"
#include "platform/x11/box.hpp"
#include "platform/x11/connection.hpp"
#include "platform/x11/dim_plan.hpp"
#include "platform/x11/session.hpp"

namespace tessmar::platform::x11 {

inline constexpr std::chrono::milliseconds kReadyAfter{20};
// How long a readied patch the compositing manager has no picture of yet
// stays on screen, nearly clear, for the manager to take one (see
// ready_patch); and how clear it is then (2/255: no pixel changes by more
// than two steps of 255).
inline constexpr std::chrono::milliseconds kPictureFor{30};
inline constexpr std::uint32_t kPictureOpacity = 0x02020202;

// A window of the overlay's visual, tint and opacity that dims one
// application window in its stead (see dim_plan.hpp): mapped once when
// made and only moved afterwards, off screen while it dims nothing.
struct Patch {
  Window window = None;
  Box box;              // where it stands, relative to the root (off screen: just off the top left corner)
  Window dims = None;   // the frame it dims; None: off screen
  unsigned long background = 0;
  std::uint32_t opacity = 0;  // its _NET_WM_WINDOW_OPACITY
  // The compositing manager has painted it at its size, so it holds a
  // picture of it: the manager takes one the first time it paints a window
  // and again after each resize, at a cost to the paint that shows it.
  bool pictured = false;
  bool shown_for_picture = false;  // on screen for that, dimming nothing
  std::uint64_t picture_generation = 0;  // its latest showing for a picture
};

struct OverlayState : std::enable_shared_from_this<OverlayState> {
  std::shared_ptr<Connection> connection;
  Session* session = nullptr;
  MainLoop* loop = nullptr;
  Window window = None;
  Colormap colormap = None;
  bool own_colormap = false;
  bool argb = false;
  unsigned long red_mask = 0;
  unsigned long green_mask = 0;
  unsigned long blue_mask = 0;
  bool destroyed = false;
  double alpha = 1.0;        // the value asked for (the target of a fade)
  double shown_alpha = 1.0;  // the value on screen now
  std::uint64_t fade_generation = 0;
  bool mapped = false;  // on screen, as the program asked
  // Mapped as asked, but not yet on the server (see put_off_map).
  bool map_pending = false;
  std::uint64_t map_generation = 0;
  bool opaque = true;
  bool has_shadow = true;
  std::uint64_t collection_behavior = 0;
  bool off_screen = false;  // no compositing manager: an empty bounding shape
  Visual* visual = nullptr;
  int depth = 0;
  unsigned long background = 0;  // the tint's pixel
  Box frame;                     // relative to the root
  // Where the program asked the overlay to stand: it is kept there as the
  // windows around it change (see realise). None: off screen, or ordered
  // by a plain request (above a window, to the bottom).
  std::optional<DimPlace> place;
  std::vector<Patch> patches;
  std::uint64_t ready_generation = 0;  // the readying of a patch that is due (see realise)
  // The windows of the front layers the manager was asked to raise in
  // front of the overlay (client windows), with the frame each was to go
  // above (see plan_dimming).
  std::unordered_map<Window, Window> lifted;

  Display* display() const { return connection->display(); }
  bool usable() const { return !destroyed && !connection->dead(); }

  // Sets _NET_WM_WINDOW_OPACITY to `value` (the value on screen now); a
  // window whose map was put off goes on screen when it shows something.
  void write_opacity(double value);
  void send_pending_map();
  // Shows nothing (an empty bounding shape) or its whole frame again.
  void set_off_screen(bool value);
  void destroy();
};

// Whether the overlay's patches show it as it looks now: it is on screen
// at a steady, visible opacity and a compositing manager paints it.
bool patches_usable(const OverlayState& s);

// Brings the overlay's dimming to its place (plan_dimming): patches placed
// and taken off screen, or the overlay restacked; the connection's caches
// take the new order at once. Nothing without a place. kReadyAfter later a
// patch is readied off screen at the size of the window the overlay stands
// below, the one the focus leaves next (after the compositing manager has
// painted the change: a resize costs it a new picture of the window), and
// shown for a picture first where the manager has none of it yet.
void realise(OverlayState& s);
// The same after the windows around it changed: only what shows wrong is
// mended (DimScope::Repair).
void repair(OverlayState& s);

// Before the overlay's look changes (opacity, tint, frame, a plain
// ordering): the overlay goes to its place itself and every patch off
// screen, in one server grab, so that no frame shows a window dimmed twice
// or not at all. Nothing when no patch is on screen.
void settle(OverlayState& s);

// Patches (patches.cpp): put one (a new one when `slot` is none) directly
// above the frame `over` at `box`, with the overlay's tint and opacity;
// take one off screen; ready one off screen at `size`, so that the next
// patch costs the compositing manager neither a resize nor a first
// picture; destroy them all.
void place_patch(OverlayState& s, std::optional<std::size_t> slot, Window over, const Box& box);
void park_patch(OverlayState& s, std::size_t index);
void ready_patch(OverlayState& s, const Box& size);
// Takes off screen a patch shown for the compositing manager's picture (a
// look or a manager about to change: without a manager it would show opaque).
bool park_patches_shown_for_picture(OverlayState& s);  // whether one was
void destroy_patches(OverlayState& s);

}  // namespace tessmar::platform::x11
