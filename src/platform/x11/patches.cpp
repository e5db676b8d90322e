// The patches of an overlay (see dim_plan.hpp): made on demand, mapped once
// and only moved afterwards, so that the compositing manager never misses
// a first paint (see schedule_repaints in overlay_window.cpp).
#include "platform/x11/overlay_window_state.hpp"

#include <X11/extensions/shape.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "log/log.hpp"
#include "log/targets.hpp"
#include "platform/x11/errors.hpp"
#include "platform/x11/overlay_window.hpp"
#include "platform/x11/own_windows.hpp"
#include "platform/x11/properties.hpp"

namespace tessmar::platform::x11 {
namespace {

// Where a patch waits while it dims nothing: just off the root's top left
// corner, at its size.
Box off_screen_box(const Box& size) { return {-size.width - 16, -size.height - 16, size.width, size.height}; }

// A new patch, off screen; nothing when the server refuses one.
std::optional<std::size_t> make_patch(OverlayState& s) {
  Display* display = s.display();
  const Connection& c = *s.connection;
  ErrorTrap trap(display);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = s.background;
  attributes.border_pixel = 0;
  attributes.colormap = s.colormap;
  const Box box = off_screen_box({0, 0, 1, 1});
  const Window patch = XCreateWindow(display, c.root(), box.x, box.y, 1, 1, 0, s.depth, InputOutput, s.visual,
                                     CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWColormap, &attributes);
  if (patch == None || !trap.sync_ok()) {
    log::debug(log::targets::kX11Overlay, "cannot create a patch of overlay 0x{:x}", s.window);
    return std::nullopt;
  }
  label_window(display, c.atoms(), patch, "tessmar-patch");
  write_cardinal(display, patch, c.atoms().compton_shadow, 0);
  const std::uint32_t opacity = opacity_property_value(1.0);
  set_empty_shape(display, patch, ShapeInput);
  XMapWindow(display, patch);
  s.session->add_overlay(patch);
  s.session->set_patch(patch, s.window, None);
  s.patches.push_back(Patch{patch, box, None, s.background, opacity});
  return s.patches.size() - 1;
}

// The overlay's tint and opacity, where the patch has others.
void give_look(OverlayState& s, Patch& p) {
  Display* display = s.display();
  if (p.background != s.background) {
    XSetWindowBackground(display, p.window, s.background);
    XClearWindow(display, p.window);
    p.background = s.background;
  }
  if (const std::uint32_t opacity = opacity_property_value(s.shown_alpha); opacity != p.opacity) {
    write_cardinal(display, p.window, s.connection->atoms().net_wm_window_opacity, opacity);
    p.opacity = opacity;
  }
}

// A patch's configuration at `box`, on top: of the sibling a caller names,
// else of every window.
XWindowChanges changes_to(const Box& box) {
  XWindowChanges changes{};
  changes.x = box.x;
  changes.y = box.y;
  changes.width = box.width;
  changes.height = box.height;
  changes.stack_mode = kStackAbove;
  return changes;
}

// The compositing manager takes a window's picture the first time it
// paints it, which would make the paint that shows the patch dimming the
// window left slower. So a patch it has no picture of is shown once while
// nothing waits: on top of every window, in the overlay's frame, nearly
// clear; kPictureFor later it goes off screen with the overlay's opacity,
// unless it dims a window by then.
void show_for_a_picture(OverlayState& s, std::size_t index) {
  Display* display = s.display();
  Patch& p = s.patches[index];
  if (p.opacity != kPictureOpacity) {
    write_cardinal(display, p.window, s.connection->atoms().net_wm_window_opacity, kPictureOpacity);
    p.opacity = kPictureOpacity;
  }
  const Box shown{s.frame.x, s.frame.y, p.box.width, p.box.height};
  XWindowChanges changes = changes_to(shown);
  XConfigureWindow(display, p.window, CWX | CWY | CWWidth | CWHeight | CWStackMode, &changes);
  s.connection->note_restack(p.window, None, false);
  p.box = shown;
  p.shown_for_picture = true;
  const Window window = p.window;
  const std::uint64_t generation = ++p.picture_generation;
  std::weak_ptr<OverlayState> weak = s.weak_from_this();
  (void)s.loop->post_after(kPictureFor, [weak, window, generation] {
    auto state = weak.lock();
    if (!state || state->connection->dead()) return;
    for (std::size_t k = 0; k < state->patches.size(); ++k) {
      Patch& q = state->patches[k];
      if (q.window != window || q.picture_generation != generation || !q.shown_for_picture) continue;
      ErrorTrap trap(state->display());
      park_patch(*state, k);
      q.pictured = true;
      state->connection->flush();
    }
  });
}

}  // namespace

void place_patch(OverlayState& s, std::optional<std::size_t> slot, Window over, const Box& box) {
  const std::optional<std::size_t> index = slot ? slot : make_patch(s);
  if (!index || *index >= s.patches.size()) return;
  Patch& p = s.patches[*index];
  give_look(s, p);
  XWindowChanges changes = changes_to(box);
  changes.sibling = over;
  const unsigned resize = p.box.same_size(box) ? 0u : static_cast<unsigned>(CWWidth | CWHeight);
  XConfigureWindow(s.display(), p.window, CWX | CWY | CWSibling | CWStackMode | resize, &changes);
  p.box = box;
  p.dims = over;
  p.pictured = true;  // on screen: painted now
  p.shown_for_picture = false;
  s.connection->note_restack(p.window, over, false);
  s.session->set_patch(p.window, s.window, over);
}

void park_patch(OverlayState& s, std::size_t index) {
  if (index >= s.patches.size()) return;
  Patch& p = s.patches[index];
  if (p.shown_for_picture) give_look(s, p);
  const Box parked = off_screen_box(p.box);
  XMoveWindow(s.display(), p.window, parked.x, parked.y);
  p.box = parked;
  p.dims = None;
  p.shown_for_picture = false;
  s.session->set_patch(p.window, s.window, None);
}

void ready_patch(OverlayState& s, const Box& size) {
  if (size.empty() || s.off_screen || !s.usable()) return;
  std::optional<std::size_t> parked;
  for (std::size_t k = 0; k < s.patches.size(); ++k) {
    if (s.patches[k].dims != None) continue;
    if (s.patches[k].box.same_size(size)) {
      parked = k;
      break;
    }
    if (!parked) parked = k;
  }
  if (!parked) parked = make_patch(s);
  if (!parked) return;
  Patch& p = s.patches[*parked];
  if (!p.box.same_size(size)) {
    // A resize costs the compositing manager a new picture of the window:
    // the showing for it resizes the patch, while nothing waits.
    p.box = off_screen_box(size);
    p.pictured = false;
  }
  if (p.pictured) {
    give_look(s, p);
  } else {
    show_for_a_picture(s, *parked);  // it takes the look when it goes off screen
  }
}

bool park_patches_shown_for_picture(OverlayState& s) {
  bool parked = false;
  for (std::size_t k = 0; k < s.patches.size(); ++k) {
    if (!s.patches[k].shown_for_picture) continue;
    park_patch(s, k);
    parked = true;
  }
  return parked;
}

void destroy_patches(OverlayState& s) {
  for (const Patch& p : s.patches) {
    s.session->remove_overlay(p.window);
    if (!s.connection->dead()) XDestroyWindow(s.display(), p.window);
  }
  s.patches.clear();
}

}  // namespace tessmar::platform::x11
