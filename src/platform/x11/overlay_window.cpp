#include "platform/x11/overlay_window.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "log/log.hpp"
#include "log/targets.hpp"
#include "platform/x11/clients.hpp"
#include "platform/x11/errors.hpp"
#include "platform/x11/front_place.hpp"
#include "platform/x11/monitors.hpp"
#include "platform/x11/properties.hpp"
#include "platform/x11/window_facts.hpp"

namespace tessmar::platform::x11 {
namespace {

int to_extent(double v) { return std::max(1, static_cast<int>(std::lround(v))); }

struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

Box intersection(const Box& a, const Box& b) {
  const int x = std::max(a.x, b.x);
  const int y = std::max(a.y, b.y);
  const int right = std::min(a.x + a.width, b.x + b.width);
  const int bottom = std::min(a.y + a.height, b.y + b.height);
  return {x, y, std::max(0, right - x), std::max(0, bottom - y)};
}

// Gives a window an empty shape of this kind: ShapeBounding shows nothing,
// ShapeInput lets the pointer through to whatever lies below.
void set_empty_shape(Display* display, Window window, int kind) {
  XserverRegion empty = XFixesCreateRegion(display, nullptr, 0);
  XFixesSetWindowShapeRegion(display, window, kind, 0, 0, empty);
  XFixesDestroyRegion(display, empty);
}

}  // namespace

struct OverlayState {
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
  bool mapped = false;
  std::uint64_t map_generation = 0;
  bool opaque = true;
  bool has_shadow = true;
  std::uint64_t collection_behavior = 0;
  bool off_screen = false;  // no compositing manager: an empty bounding shape
  Visual* visual = nullptr;
  int depth = 0;
  unsigned long background = 0;  // the tint's pixel
  Box frame;                     // relative to the root
  // The client window this overlay was last put directly below.
  Window below_client = None;
  // The patch (see order_below_by_patch): the window, the pixel and
  // opacity it was last given, and whether it stands on screen.
  Window patch = None;
  unsigned long patch_background = 0;
  std::uint32_t patch_opacity = 0;
  int patch_width = 1;
  int patch_height = 1;
  bool patch_placed = false;
  // The restack that follows the patch: the sibling to go below.
  Window restack_sibling = None;
  std::uint64_t restack_generation = 0;

  Display* display() const { return connection->display(); }
  bool usable() const { return !destroyed && !connection->dead(); }

  void write_opacity(double value) {
    shown_alpha = value;
    if (!usable()) return;
    const std::uint32_t property = opacity_property_value(value);
    write_cardinal(display(), window, connection->atoms().net_wm_window_opacity, property);
    // The patch off screen keeps the overlay's opacity, ready to be shown.
    if (patch != None && !patch_placed && property != patch_opacity) {
      write_cardinal(display(), patch, connection->atoms().net_wm_window_opacity, property);
      patch_opacity = property;
    }
    connection->flush();
  }

  // Shows nothing (an empty bounding shape) or its whole frame again.
  void set_off_screen(bool value) {
    off_screen = value;
    if (!usable()) return;
    ErrorTrap trap(display());
    if (value) {
      set_empty_shape(display(), window, ShapeBounding);
    } else {
      XFixesSetWindowShapeRegion(display(), window, ShapeBounding, 0, 0, None);
      XClearWindow(display(), window);
    }
    connection->flush();
  }

  void destroy() {
    if (destroyed) return;
    destroyed = true;
    ++fade_generation;
    restack_sibling = None;
    session->remove_overlay(window);
    if (patch != None) session->remove_overlay(patch);
    if (connection->dead()) return;
    ErrorTrap trap(display());
    XDestroyWindow(display(), window);
    if (patch != None) XDestroyWindow(display(), patch);
    if (own_colormap) XFreeColormap(display(), colormap);
    trap.sync_ok();
  }
};

namespace {

void repaint_if_still_mapped(const std::weak_ptr<OverlayState>& weak, std::uint64_t generation) {
  auto state = weak.lock();
  if (!state || !state->usable() || !state->mapped || state->map_generation != generation) return;
  ErrorTrap trap(state->display());
  XClearWindow(state->display(), state->window);
  state->connection->flush();
}

// Marks the window mapped and, when it was not, repaints its background a
// little later. A compositing manager that sees the window mapped, unmapped
// and mapped again in one burst (a hidden window is put on screen once and
// taken off again when it is built, and shown moments later) can take the
// damage of the last map for that of the first, forget it with the unmap and
// then never paint the window: it stays invisible however it is ordered or
// faded. A later repaint is damage it does see.
void schedule_repaints(const std::shared_ptr<OverlayState>& state) {
  const std::uint64_t generation = state->map_generation;
  std::weak_ptr<OverlayState> weak = state;
  for (auto delay : kRepaintAfterMap) {
    (void)state->loop->post_after(delay, [weak, generation] { repaint_if_still_mapped(weak, generation); });
  }
}

void note_mapped(const std::shared_ptr<OverlayState>& state) {
  if (state->mapped) return;
  state->mapped = true;
  ++state->map_generation;
  schedule_repaints(state);
}

// Maps the window (unless it is) and sends the requests; the caches learn of
// it at once.
void map_window(const std::shared_ptr<OverlayState>& state) {
  if (!state->mapped) XMapWindow(state->display(), state->window);
  state->connection->window_cache().set_viewable(state->window, true);
  state->connection->flush();
  note_mapped(state);
}

// Puts the window in front of every application window, below the layers
// that stay in front; no request when it stands there already.
void put_in_front(const std::shared_ptr<OverlayState>& state) {
  Display* display = state->display();
  const Connection& c = *state->connection;
  ErrorTrap trap(display);
  const std::vector<Window> children = root_children(c);
  const FrontPlace place = front_place(children, stack_roles(c, children, state->session->overlays()), state->window);
  if (place.in_place && state->mapped) return;
  if (place.sibling == None) {
    XRaiseWindow(display, state->window);
  } else {
    XWindowChanges changes{};
    changes.sibling = place.sibling;
    changes.stack_mode = place.below ? kStackBelow : kStackAbove;
    XConfigureWindow(display, state->window, CWSibling | CWStackMode, &changes);
  }
  c.root_cache().restacked(state->window, place.sibling, place.below);
  map_window(state);
}

// Whether `window` stands directly below (or above) `sibling` among the root's children.
bool stands_next_to(const std::vector<Window>& children, Window window, Window sibling, bool below) {
  auto at = std::find(children.begin(), children.end(), window);
  if (at == children.end()) return false;
  if (below) return at + 1 != children.end() && *(at + 1) == sibling;
  return at != children.begin() && *(at - 1) == sibling;
}

// The box of a window's frame (borders included) within the overlay; empty
// when it lies elsewhere.
Box box_within(const OverlayState& s, const WindowFacts& facts) {
  const Box frame{facts.x, facts.y, facts.width + 2 * facts.border_width, facts.height + 2 * facts.border_width};
  return intersection(frame, s.frame);
}

// Where the patch waits while it is not needed: mapped, just off the
// root's top left corner, at the size it will next be shown at.
void park_patch(OverlayState& s) {
  XMoveWindow(s.display(), s.patch, -s.patch_width - 16, -s.patch_height - 16);
  s.patch_placed = false;
}

// Names a window of the program's: WM_CLASS (`instance`, "tessmar"), an
// empty title and _NET_WM_PID.
void label_window(Display* display, const Atoms& a, Window window, const char* instance) {
  XClassHint hint{const_cast<char*>(instance), const_cast<char*>("tessmar")};
  XSetClassHint(display, window, &hint);
  XStoreName(display, window, "");
  XChangeProperty(display, window, a.net_wm_name, a.utf8_string, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(""), 0);
  write_cardinal(display, window, a.net_wm_pid, static_cast<std::uint32_t>(::getpid()));
}

// The overlay's patch: a window of the overlay's visual that lets the
// pointer through and casts no shadow. Mapped once and only moved
// afterwards, so the compositing manager never misses its first paint (see
// schedule_repaints). Whether there is one.
bool ensure_patch(OverlayState& s) {
  if (s.patch != None) return true;
  Display* display = s.display();
  const Connection& c = *s.connection;
  ErrorTrap trap(display);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = s.background;
  attributes.border_pixel = 0;
  attributes.colormap = s.colormap;
  const Window patch = XCreateWindow(display, c.root(), -17, -17, 1, 1, 0, s.depth, InputOutput, s.visual,
                                     CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWColormap, &attributes);
  if (patch == None || !trap.sync_ok()) {
    log::debug(log::targets::kX11Overlay, "cannot create the patch of overlay 0x{:x}", s.window);
    return false;
  }
  label_window(display, c.atoms(), patch, "tessmar-patch");
  write_cardinal(display, patch, c.atoms().compton_shadow, 0);
  set_empty_shape(display, patch, ShapeInput);
  XMapWindow(display, patch);
  s.session->add_overlay(patch);
  s.patch = patch;
  s.patch_background = s.background;
  s.patch_opacity = opacity_property_value(1.0);
  s.patch_width = 1;
  s.patch_height = 1;
  return true;
}

// Readies the patch for the window the overlay now stands below, the one
// the focus will leave next: its size and the overlay's tint and opacity,
// off screen. A resize costs the compositing manager a new picture of the
// window, so it is done here rather than when the patch is shown.
void ready_patch(OverlayState& s) {
  if (s.below_client == None || s.off_screen || !ensure_patch(s)) return;
  Display* display = s.display();
  ErrorTrap trap(display);
  if (s.patch_background != s.background) {
    XSetWindowBackground(display, s.patch, s.background);
    XClearWindow(display, s.patch);
    s.patch_background = s.background;
  }
  if (const std::uint32_t opacity = opacity_property_value(s.shown_alpha); opacity != s.patch_opacity) {
    write_cardinal(display, s.patch, s.connection->atoms().net_wm_window_opacity, opacity);
    s.patch_opacity = opacity;
  }
  const WindowFacts* below = current_facts(*s.connection, s.below_client, false);
  const Box box = below != nullptr ? box_within(s, *below) : Box{};
  if (box.width > 0 && box.height > 0 && (box.width != s.patch_width || box.height != s.patch_height)) {
    s.patch_width = box.width;
    s.patch_height = box.height;
    XMoveResizeWindow(display, s.patch, -box.width - 16, -box.height - 16, static_cast<unsigned>(box.width),
                      static_cast<unsigned>(box.height));
  }
  s.connection->flush();
}

// Sends the restack that follows a patch (the overlay goes below the window
// it was asked to) and takes the patch off screen, in one server grab: the
// compositing manager sees both at once, so no frame shows the window just
// left dimmed twice or not at all. Nothing when no restack is due.
void settle_patch(OverlayState& s) {
  const Window sibling = std::exchange(s.restack_sibling, None);
  if (sibling == None || !s.usable()) return;
  Display* display = s.display();
  XGrabServer(display);
  XWindowChanges changes{};
  changes.sibling = sibling;
  changes.stack_mode = kStackBelow;
  XConfigureWindow(display, s.window, CWSibling | CWStackMode, &changes);
  if (s.patch_placed) park_patch(s);
  XUngrabServer(display);
  s.connection->flush();
}

// kPatchHold after the overlay was ordered below a window: the restack its
// patch holds back is sent, and the patch readied for that window.
void after_ordering(const std::shared_ptr<OverlayState>& s) {
  const std::uint64_t generation = ++s->restack_generation;
  std::weak_ptr<OverlayState> weak = s;
  auto task = [weak, generation] {
    auto state = weak.lock();
    if (!state || state->restack_generation != generation || !state->usable()) return;
    settle_patch(*state);
    ready_patch(*state);
  };
  if (!s->loop->post_after(kPatchHold, task)) settle_patch(*s);
}

// Restacking an overlay makes the compositing manager repaint all it
// covers (it damages the whole extent of a window that moves in the
// stacking order): several milliseconds for a display at 1080p, and the
// window just left goes dark only once that is done. When the manager raised
// the new window directly above the window the overlay stands below
// (`left_client`'s), that window is all that changes on screen: the patch,
// readied with the overlay's tint and opacity and that window's size, is
// moved over it, below the new window, at once (a repaint of that window
// only), and the overlay follows kPatchHold later (settle_patch). The
// connection's caches take the overlay's new place at once. Whether it was
// ordered so; otherwise the caller restacks the overlay itself.
bool order_below_by_patch(const std::shared_ptr<OverlayState>& s, Window left_client, Window sibling) {
  if (s->patch == None || !s->mapped || s->off_screen || left_client == None || !(s->shown_alpha > 0.0) ||
      s->shown_alpha != s->alpha || opacity_property_value(s->shown_alpha) != s->patch_opacity ||
      s->background != s->patch_background)
    return false;
  const Connection& c = *s->connection;
  c.refresh();  // the manager's raise of the new window
  const WindowFacts* left = current_facts(c, left_client, false);
  if (left == nullptr || !left->viewable || left->frame == sibling) return false;
  const Window left_frame = left->frame;
  const Box box = box_within(*s, *left);
  // The two windows above the overlay, passing over the program's own
  // (the pair's other member, patches): they must be the window left and
  // the new one.
  const std::vector<Window> children = root_children(c);
  const auto own = s->session->overlays();
  auto next_above = [&](std::vector<Window>::const_iterator from) {
    return std::find_if(from + 1, children.cend(), [&](Window w) { return !own.contains(w); });
  };
  const auto at = std::find(children.cbegin(), children.cend(), s->window);
  if (at == children.cend()) return false;
  const auto first = next_above(at);
  if (first == children.cend() || *first != left_frame) return false;
  const auto second = next_above(first);
  if (second == children.cend() || *second != sibling) return false;
  Display* display = s->display();
  ErrorTrap trap(display);
  if (box.width > 0 && box.height > 0) {
    XWindowChanges changes{};
    changes.x = box.x;
    changes.y = box.y;
    changes.width = box.width;
    changes.height = box.height;
    changes.sibling = sibling;
    changes.stack_mode = kStackBelow;
    const bool resize = box.width != s->patch_width || box.height != s->patch_height;
    XConfigureWindow(display, s->patch, CWX | CWY | CWSibling | CWStackMode | (resize ? CWWidth | CWHeight : 0),
                     &changes);
    s->patch_width = box.width;
    s->patch_height = box.height;
    s->patch_placed = true;
    c.root_cache().restacked(s->patch, sibling, true);
  }
  c.root_cache().restacked(s->window, sibling, true);
  c.flush();
  s->restack_sibling = sibling;
  return true;
}

void fade_step(const std::weak_ptr<OverlayState>& weak, std::uint64_t generation, int step, int steps, double from,
               double to) {
  auto state = weak.lock();
  if (!state || state->destroyed || state->fade_generation != generation) return;
  const double value = step >= steps ? to : from + (to - from) * step / steps;
  state->write_opacity(value);
  if (step >= steps) return;
  const bool posted = state->loop->post_after(kFadeStep, [weak, generation, step, steps, from, to] {
    fade_step(weak, generation, step + 1, steps, from, to);
  });
  if (!posted) state->write_opacity(to);
}

class X11NativeWindow final : public NativeWindow {
 public:
  explicit X11NativeWindow(std::shared_ptr<OverlayState> state) : s_(std::move(state)) {}

  void set_opaque(bool opaque) override { s_->opaque = opaque; }

  void set_background_color(const WindowColor& color) override {
    if (!s_->usable()) return;
    settle_patch(*s_);
    ErrorTrap trap(s_->display());
    s_->background = pixel_for(color, s_->red_mask, s_->green_mask, s_->blue_mask, s_->argb);
    XSetWindowBackground(s_->display(), s_->window, s_->background);
    XClearWindow(s_->display(), s_->window);
    s_->connection->flush();
  }

  void set_has_shadow(bool has_shadow) override {
    s_->has_shadow = has_shadow;
    if (!s_->usable()) return;
    // The compositing manager's per-window shadow switch.
    write_cardinal(s_->display(), s_->window, s_->connection->atoms().compton_shadow, has_shadow ? 1 : 0);
    s_->connection->flush();
  }

  void set_ignores_mouse_events(bool ignores) override {
    if (!s_->usable()) return;
    ErrorTrap trap(s_->display());
    if (ignores) {
      set_empty_shape(s_->display(), s_->window, ShapeInput);
    } else {
      XFixesSetWindowShapeRegion(s_->display(), s_->window, ShapeInput, 0, 0, None);
    }
    s_->connection->flush();
  }

  // Override-redirect windows are on every desktop and outside the window
  // cycle already; the behaviour is only kept.
  void set_collection_behavior(std::uint64_t behavior) override { s_->collection_behavior = behavior; }

  void set_alpha(double alpha) override {
    if (s_->destroyed) return;
    settle_patch(*s_);
    ++s_->fade_generation;
    s_->alpha = alpha;
    s_->write_opacity(alpha);
  }

  double alpha() const override { return s_->destroyed ? 0.0 : s_->alpha; }

  void set_alpha_animated(double alpha, double duration_seconds) override {
    if (s_->destroyed) return;
    settle_patch(*s_);
    const std::uint64_t generation = ++s_->fade_generation;
    s_->alpha = alpha;
    const double from = s_->shown_alpha;
    const int steps = static_cast<int>(std::ceil(duration_seconds * 1000.0 / static_cast<double>(kFadeStep.count())));
    if (!(steps >= 1) || from == alpha) {
      s_->write_opacity(alpha);
      return;
    }
    std::weak_ptr<OverlayState> weak = s_;
    const bool posted = s_->loop->post_after(kFadeStep, [weak, generation, steps, from, alpha] {
      fade_step(weak, generation, 1, steps, from, alpha);
    });
    if (!posted) s_->write_opacity(alpha);
  }

  void order_front_regardless() override {
    if (!s_->usable()) return;
    settle_patch(*s_);
    s_->below_client = None;
    put_in_front(s_);
  }

  void order_out() override {
    if (!s_->usable()) return;
    settle_patch(*s_);
    s_->below_client = None;
    s_->mapped = false;
    ++s_->map_generation;
    XUnmapWindow(s_->display(), s_->window);
    s_->connection->window_cache().set_viewable(s_->window, false);
    s_->connection->flush();
  }

  void order_window(WindowOrderingMode mode, std::int64_t relative_to) override {
    if (!s_->usable()) return;
    Display* display = s_->display();
    if (mode == WindowOrderingMode::Out) {
      order_out();
      return;
    }
    const bool below = mode == WindowOrderingMode::Below;
    if (relative_to == 0) {
      settle_patch(*s_);
      s_->below_client = None;
      if (!below) {
        put_in_front(s_);
      } else {
        XLowerWindow(display, s_->window);
        s_->connection->root_cache().children.reset();  // read again when next asked
        map_window(s_);
      }
      return;
    }
    // Windows are stacked by their frames: order relative to the frame that
    // holds the given client window (known to the connection once listed).
    const Connection& c = *s_->connection;
    const WindowFacts* facts = current_facts(c, static_cast<Window>(relative_to), false);
    const Window sibling = facts != nullptr ? facts->frame : None;
    // Asked again for the place its patch holds: the restack is on its way.
    if (below && sibling != None && sibling == s_->restack_sibling) return;
    settle_patch(*s_);
    const Window left = std::exchange(s_->below_client, None);
    if (sibling != None && sibling != s_->window) {
      if (below) {
        s_->below_client = static_cast<Window>(relative_to);
        after_ordering(s_);
        if (order_below_by_patch(s_, left, sibling)) return;
      }
      if (!(s_->mapped && stands_next_to(root_children(c), s_->window, sibling, below))) {
        XWindowChanges changes{};
        changes.sibling = sibling;
        changes.stack_mode = below ? kStackBelow : kStackAbove;
        XConfigureWindow(display, s_->window, CWSibling | CWStackMode, &changes);
        c.root_cache().restacked(s_->window, sibling, below);
      }
    } else {
      log::debug(log::targets::kX11Overlay, "order_window: window 0x{:x} not found; order unchanged", relative_to);
    }
    // Mapping keeps the place in the stacking order just set. One request
    // each, no round trip: a sibling that vanished meanwhile is an error the
    // server reports on its own.
    map_window(s_);
  }

  std::int64_t window_number() const override { return s_->destroyed ? 0 : static_cast<std::int64_t>(s_->window); }

 private:
  std::shared_ptr<OverlayState> s_;
};

class X11OverlayWindow final : public OverlayWindow {
 public:
  X11OverlayWindow(std::string label, std::shared_ptr<OverlayState> state)
      : label_(std::move(label)), state_(state), native_(std::move(state)) {}
  ~X11OverlayWindow() override { state_->destroy(); }

  const std::string& label() const override { return label_; }
  NativeWindow* native() override { return &native_; }

  bool set_position(double x, double y) override {
    if (!state_->usable()) return false;
    settle_patch(*state_);
    const Origin origin = primary_origin(*state_->connection);
    state_->frame.x = static_cast<int>(std::lround(x)) + origin.x;
    state_->frame.y = static_cast<int>(std::lround(y)) + origin.y;
    XMoveWindow(state_->display(), state_->window, state_->frame.x, state_->frame.y);
    state_->connection->flush();
    return true;
  }

  bool set_size(double width, double height) override {
    if (!state_->usable()) return false;
    settle_patch(*state_);
    state_->frame.width = to_extent(width);
    state_->frame.height = to_extent(height);
    XResizeWindow(state_->display(), state_->window, static_cast<unsigned>(state_->frame.width),
                  static_cast<unsigned>(state_->frame.height));
    state_->connection->flush();
    return true;
  }

  bool destroy() override {
    if (state_->destroyed) return false;
    state_->destroy();
    return true;
  }

 private:
  std::string label_;
  std::shared_ptr<OverlayState> state_;
  X11NativeWindow native_;
};

}  // namespace

std::uint32_t opacity_property_value(double alpha) {
  const double clamped = std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0);
  return static_cast<std::uint32_t>(std::llround(clamped * 4294967295.0));
}

unsigned long pixel_for(const WindowColor& color, unsigned long red_mask, unsigned long green_mask,
                        unsigned long blue_mask, bool argb) {
  if (color.clear) return 0;
  auto unit = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); };
  const double a = argb ? unit(color.alpha) : 1.0;
  auto scale = [](double v, unsigned long mask) -> unsigned long {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long max = mask >> shift;
    return (static_cast<unsigned long>(std::lround(v * static_cast<double>(max))) << shift) & mask;
  };
  unsigned long pixel = scale(unit(color.red) * a, red_mask) | scale(unit(color.green) * a, green_mask) |
                        scale(unit(color.blue) * a, blue_mask);
  if (argb) pixel |= scale(a, ~(red_mask | green_mask | blue_mask) & 0xFFFFFFFFul);
  return pixel;
}

X11OverlayWindows::~X11OverlayWindows() = default;

void X11OverlayWindows::watch_compositor() {
  if (watch_tried_ || !watcher_) return;
  watch_tried_ = true;
  auto watch = CompositorWatch::start(session_, watcher_, [this](bool running) { on_compositor_change(running); });
  if (!watch) {
    log::warn(log::targets::kX11Overlay, "cannot follow the compositing manager: {}", watch.error());
    return;
  }
  watch_ = std::move(*watch);
}

bool X11OverlayWindows::compositor_running() {
  watch_compositor();
  if (watch_) return watch_->running();
  auto connection = session_.thread_connection();
  if (!connection) return false;
  ErrorTrap trap(connection->display());
  return XGetSelectionOwner(connection->display(), compositor_selection(*connection)) != None;
}

void X11OverlayWindows::on_compositor_change(bool running) {
  std::erase_if(overlays_, [](const std::weak_ptr<OverlayState>& weak) {
    auto state = weak.lock();
    return !state || state->destroyed;
  });
  if (running) {
    log::info(log::targets::kX11Overlay, "a compositing manager runs: the overlays show again");
    said_no_compositor_ = false;
  } else {
    log::warn(log::targets::kX11Overlay,
              "the compositing manager went away: the overlays are off screen until one runs again");
    said_no_compositor_ = true;
  }
  for (const auto& weak : overlays_) {
    auto state = weak.lock();
    settle_patch(*state);
    state->set_off_screen(!running);
    if (running && state->mapped) schedule_repaints(state);
  }
}

std::unique_ptr<OverlayWindow> X11OverlayWindows::build(const std::string& label, const core::displays::Rect& frame) {
  auto connection = session_.thread_connection();
  if (!connection) return nullptr;
  Display* display = connection->display();
  const bool compositor = compositor_running();
  ErrorTrap trap(display);
  if (!compositor && !said_no_compositor_) {
    said_no_compositor_ = true;
    log::warn(log::targets::kX11Overlay,
              "no compositing manager is running (no owner of _NET_WM_CM_S{}): overlay windows need one for "
              "transparency, so nothing is dimmed until one runs",
              connection->screen());
  }

  auto state = std::make_shared<OverlayState>();
  state->connection = connection;
  state->session = &session_;
  state->loop = &loop_;

  XVisualInfo info{};
  Visual* visual = nullptr;
  int depth = 0;
  if (XMatchVisualInfo(display, connection->screen(), 32, TrueColor, &info) != 0) {
    visual = info.visual;
    depth = 32;
    state->argb = true;
    state->colormap = XCreateColormap(display, connection->root(), visual, AllocNone);
    state->own_colormap = true;
  } else {
    visual = DefaultVisual(display, connection->screen());
    depth = DefaultDepth(display, connection->screen());
    state->colormap = DefaultColormap(display, connection->screen());
  }
  state->visual = visual;
  state->depth = depth;
  state->red_mask = visual->red_mask;
  state->green_mask = visual->green_mask;
  state->blue_mask = visual->blue_mask;

  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = 0;
  attributes.border_pixel = 0;
  attributes.colormap = state->colormap;
  const Origin origin = primary_origin(*connection);
  state->frame = {static_cast<int>(std::lround(frame.x)) + origin.x, static_cast<int>(std::lround(frame.y)) + origin.y,
                  to_extent(frame.width), to_extent(frame.height)};
  state->window =
      XCreateWindow(display, connection->root(), state->frame.x, state->frame.y,
                    static_cast<unsigned>(state->frame.width), static_cast<unsigned>(state->frame.height), 0, depth,
                    InputOutput, visual, CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWColormap, &attributes);
  if (state->window == None || !trap.sync_ok()) {
    log::warn(log::targets::kX11Overlay, "cannot create overlay window {}", label);
    if (state->own_colormap) XFreeColormap(display, state->colormap);
    return nullptr;
  }

  label_window(display, connection->atoms(), state->window, "tessmar-overlay");
  connection->flush();
  session_.add_overlay(state->window);
  if (!compositor) state->set_off_screen(true);
  overlays_.push_back(state);
  return std::make_unique<X11OverlayWindow>(label, std::move(state));
}

}  // namespace tessmar::platform::x11
