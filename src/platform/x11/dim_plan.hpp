#pragma once
// How an overlay's dimming is brought to where it is asked to be, with as
// little repainting as the window order allows.
//
// An overlay dims what lies below it. Restacking it, or changing its shape
// or opacity, makes the compositing manager repaint the whole display. So
// an overlay is not restacked where a few small windows can do its work: a
// patch, a window of the overlay's colour and opacity at the size of one
// application window, placed directly above it, dims that window as the
// overlay would. When the focus moves from window A to window B, which the
// manager raised to the top, the overlay that stood below A stays there; A
// gets a patch (one window is repainted, as when the compositing manager
// dims inactive windows itself), and a patch that B had goes off screen.
//
// `plan_dimming` compares what stands on screen with what is asked and
// answers what to change: nothing, patches to place and to take off screen,
// or the overlay itself to restack (all patches taking off screen with it),
// which is chosen when patches cannot stand in for it (the overlay is not on
// screen, is fading, would have to go down, a window that needs dimming is
// see-through) or would cost more than the restack (too many, or too large).
// An overlay in front of all windows dims every application window. A
// window of the front layers (a dock, a notification...) that the manager
// stacks among the application windows, below the topmost one, is dimmed
// with them where the overlay stands above it, and covered where patches
// stand in: the plan names it for the manager to raise, to the top of its
// layer, in front of them. Not one the manager keeps below the other
// windows on purpose (_NET_WM_STATE_BELOW), nor one nobody manages (a
// desktop widget may stand at the bottom on purpose).
//
// Pure: no X requests.

#include "platform/x11/xlib.hpp"

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/x11/box.hpp"
#include "platform/x11/stack_view.hpp"

namespace tessmar::platform::x11 {

// Where an overlay is asked to stand.
struct DimPlace {
  enum class Kind {
    Below,  // directly below `sibling` (a frame): it and everything above stay bright
    Front,  // in front of every application window, below the front layers
  };
  Kind kind = Kind::Front;
  Window sibling = None;
  bool operator==(const DimPlace&) const = default;
};

// One patch of the overlay: where it stands and which window it dims
// (None: off screen).
struct PatchState {
  Window window = None;
  Box box;
  Window dims = None;
};

struct DimLimits {
  std::size_t max_patches = 32;  // patches on screen at once
  // The area of the patches to move on screen, as a share of the overlay's
  // frame, above which restacking the overlay costs less.
  double max_moved_share = 0.5;
};

struct DimPlan {
  // Restack the overlay: directly below `sibling` (or above it when not
  // `below`; on top when None), every patch off screen.
  bool restack = false;
  Window sibling = None;
  bool below = true;
  // Patches to put directly above a window: `slot` indexes the overlay's
  // patches (none: a new one).
  struct Placement {
    std::optional<std::size_t> slot;
    Window over = None;
    Box box;
    bool operator==(const Placement&) const = default;
  };
  std::vector<Placement> place;
  std::vector<std::size_t> park;  // patches to take off screen
  // The sibling of a Below place is not among the root's children: the
  // order is left as it is.
  bool sibling_missing = false;
  // Client windows of the front layers for the manager to raise, in front
  // of the application window `lift_above` (a frame), the topmost one.
  std::vector<Window> lift;
  Window lift_above = None;

  bool nothing_to_do() const { return !restack && place.empty() && park.empty() && lift.empty(); }
};

// How much a plan changes.
enum class DimScope {
  // All that differs from the place asked for: a patch no window needs goes
  // off screen unless another window needs it.
  Full,
  // Only what shows wrong: a patch no window needs stays where its window,
  // raised above it, hides it whole (the manager raised the window the
  // focus moves to; the program's next ordering takes the patch for the
  // window left).
  Repair,
};

// `view` is the root's children bottom to top (stack_view); `overlay` is
// the overlay's window and `frame` its box; `mapped`: it is on screen;
// `patches_usable`: its patches show it as it looks now (it is not fading
// and a compositing manager paints it). `patches` are the overlay's own.
DimPlan plan_dimming(const std::vector<StackEntry>& view, Window overlay, const Box& frame, bool mapped,
                     bool patches_usable, const DimPlace& place, const std::vector<PatchState>& patches,
                     DimScope scope = DimScope::Full, const DimLimits& limits = {});

}  // namespace tessmar::platform::x11
