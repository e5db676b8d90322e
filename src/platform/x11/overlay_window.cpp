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
#include "platform/cross_fade.hpp"
#include "platform/x11/clients.hpp"
#include "platform/x11/errors.hpp"
#include "platform/x11/monitors.hpp"
#include "platform/x11/overlay_window_state.hpp"
#include "platform/x11/own_windows.hpp"
#include "platform/x11/properties.hpp"
#include "platform/x11/window_facts.hpp"

namespace tessmar::platform::x11 {
namespace {

int to_extent(double v) { return std::max(1, static_cast<int>(std::lround(v))); }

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

void map_if_still_due(const std::weak_ptr<OverlayState>& weak, std::uint64_t generation) {
  auto state = weak.lock();
  if (!state || !state->usable() || !state->map_pending || state->map_generation != generation) return;
  state->send_pending_map();
}

// Puts off the map of a window that shows nothing (opacity 0) to the end of
// the task that asked for it, so that a window put on screen and taken off
// again at once (as every new overlay is) never reaches the server: a map
// and an unmap of a window as large as the display each make the server
// work out again what shows of every window below it, and the compositing
// manager repaint the display. The caches have it on screen meanwhile, as
// the program's window list must (its facts are read first: read later,
// they would have it off screen). False: mapped at once.
bool put_off_map(const std::shared_ptr<OverlayState>& state) {
  if (state->shown_alpha != 0.0) return false;
  const std::uint64_t generation = state->map_generation + 1;  // note_mapped's
  std::weak_ptr<OverlayState> weak = state;
  if (!state->loop->post([weak, generation] { map_if_still_due(weak, generation); })) return false;
  (void)current_facts(*state->connection, state->window, true, FactsNeed::Placement);
  state->map_pending = true;
  return true;
}

// Maps the window (unless it is) and sends the requests; the caches learn of
// it at once. Mapping keeps the place in the stacking order just set.
void map_window(const std::shared_ptr<OverlayState>& state) {
  if (!state->mapped && !put_off_map(state)) XMapWindow(state->display(), state->window);
  state->connection->window_cache().set_viewable(state->window, true);
  state->connection->flush();
  note_mapped(state);
}

// Asks for a place and brings the overlay there (see realise).
void keep_at(const std::shared_ptr<OverlayState>& state, const DimPlace& place) {
  state->place = place;
  const bool was_mapped = state->mapped;
  realise(*state);
  map_window(state);
  // Shown now: its patches can be readied.
  if (!was_mapped) realise(*state);
}

// Ordered by a plain request: no place is kept from now on.
void forget_place(OverlayState& s) {
  settle(s);
  s.place.reset();
  s.lifted.clear();
  s.session->set_overlay_sibling(s.window, None);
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

// One step of a cross-fade: both windows' opacities in one flush, so that
// the compositing manager paints them together.
struct CrossFade {
  std::weak_ptr<OverlayState> incoming;
  std::weak_ptr<OverlayState> outgoing;
  std::uint64_t incoming_generation = 0;
  std::uint64_t outgoing_generation = 0;
  double incoming_from = 0;
  double outgoing_from = 0;
  double to = 0;
  int steps = 1;
};

void cross_fade_step(const CrossFade& fade, int step) {
  auto in = fade.incoming.lock();
  auto out = fade.outgoing.lock();
  const bool in_live = in && !in->destroyed && in->fade_generation == fade.incoming_generation;
  const bool out_live = out && !out->destroyed && out->fade_generation == fade.outgoing_generation;
  if (!in_live && !out_live) return;
  const CrossFadeStep values = platform::cross_fade_step(fade.incoming_from, fade.outgoing_from, fade.to,
                                                         static_cast<double>(step) / fade.steps);
  if (in_live) in->write_opacity(values.incoming);
  if (out_live) out->write_opacity(values.outgoing);
  if (step >= fade.steps) return;
  MainLoop* loop = in_live ? in->loop : out->loop;
  if (!loop->post_after(kFadeStep, [fade, step] { cross_fade_step(fade, step + 1); })) {
    if (in_live) in->write_opacity(fade.to);
    if (out_live) out->write_opacity(0.0);
  }
}

class X11NativeWindow final : public NativeWindow {
 public:
  explicit X11NativeWindow(std::shared_ptr<OverlayState> state) : s_(std::move(state)) {}

  const std::shared_ptr<OverlayState>& state() const { return s_; }

  void set_opaque(bool opaque) override { s_->opaque = opaque; }

  void set_background_color(const WindowColor& color) override {
    if (!s_->usable()) return;
    settle(*s_);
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
    settle(*s_);
    ++s_->fade_generation;
    s_->alpha = alpha;
    s_->write_opacity(alpha);
  }

  double alpha() const override { return s_->destroyed ? 0.0 : s_->alpha; }

  void set_alpha_animated(double alpha, double duration_seconds) override {
    if (s_->destroyed) return;
    settle(*s_);
    const std::uint64_t generation = ++s_->fade_generation;
    s_->alpha = alpha;
    const double from = s_->shown_alpha;
    const int steps = fade_steps(duration_seconds);
    if (steps < 1 || from == alpha) {
      s_->write_opacity(alpha);
      return;
    }
    std::weak_ptr<OverlayState> weak = s_;
    const bool posted = s_->loop->post_after(kFadeStep, [weak, generation, steps, from, alpha] {
      fade_step(weak, generation, 1, steps, from, alpha);
    });
    if (!posted) s_->write_opacity(alpha);
  }

  void cross_fade(NativeWindow& outgoing, double alpha, double duration_seconds) override {
    auto* other = dynamic_cast<X11NativeWindow*>(&outgoing);
    if (other == nullptr || other->s_ == s_ || other->s_->destroyed) {
      outgoing.set_alpha_animated(0.0, duration_seconds);
      set_alpha_animated(alpha, duration_seconds);
      return;
    }
    if (s_->destroyed) {
      outgoing.set_alpha_animated(0.0, duration_seconds);
      return;
    }
    OverlayState& out = *other->s_;
    settle(*s_);
    settle(out);
    CrossFade fade;
    fade.incoming = s_;
    fade.outgoing = other->s_;
    fade.incoming_generation = ++s_->fade_generation;
    fade.outgoing_generation = ++out.fade_generation;
    fade.incoming_from = s_->shown_alpha;
    fade.outgoing_from = out.shown_alpha;
    fade.to = alpha;
    fade.steps = fade_steps(duration_seconds);
    s_->alpha = alpha;
    out.alpha = 0.0;
    if (fade.steps < 1 || !s_->loop->post_after(kFadeStep, [fade] { cross_fade_step(fade, 1); })) {
      s_->write_opacity(alpha);
      out.write_opacity(0.0);
    }
  }

  void order_front_regardless() override {
    if (!s_->usable()) return;
    keep_at(s_, DimPlace{DimPlace::Kind::Front, None});
  }

  void order_out() override {
    if (!s_->usable()) return;
    forget_place(*s_);
    s_->mapped = false;
    ++s_->map_generation;
    if (!std::exchange(s_->map_pending, false)) XUnmapWindow(s_->display(), s_->window);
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
      if (!below) {
        order_front_regardless();
        return;
      }
      forget_place(*s_);
      XLowerWindow(display, s_->window);
      s_->connection->root_cache().children.reset();  // read again when next asked
      map_window(s_);
      return;
    }
    // Windows are stacked by their frames: order relative to the frame that
    // holds the given client window (known to the connection once listed).
    const Connection& c = *s_->connection;
    const WindowFacts* facts = current_facts(c, static_cast<Window>(relative_to), false, FactsNeed::Placement);
    const Window sibling = facts != nullptr ? facts->frame : None;
    if (sibling == None || sibling == s_->window) {
      log::debug(log::targets::kX11Overlay, "order_window: window 0x{:x} not found; order unchanged", relative_to);
      map_window(s_);
      return;
    }
    if (below) {
      keep_at(s_, DimPlace{DimPlace::Kind::Below, sibling});
      return;
    }
    forget_place(*s_);
    XWindowChanges changes{};
    changes.sibling = sibling;
    changes.stack_mode = kStackAbove;
    XConfigureWindow(display, s_->window, CWSibling | CWStackMode, &changes);
    c.note_restack(s_->window, sibling, false);
    // One request each, no round trip: a sibling that vanished meanwhile is
    // an error the server reports on its own.
    map_window(s_);
  }

  std::int64_t window_number() const override { return s_->destroyed ? 0 : static_cast<std::int64_t>(s_->window); }

 private:
  static int fade_steps(double duration_seconds) {
    const double steps = std::ceil(duration_seconds * 1000.0 / static_cast<double>(kFadeStep.count()));
    return steps >= 1 && steps < 100000 ? static_cast<int>(steps) : 0;
  }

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
    settle(*state_);
    const Origin origin = primary_origin(*state_->connection);
    state_->frame.x = static_cast<int>(std::lround(x)) + origin.x;
    state_->frame.y = static_cast<int>(std::lround(y)) + origin.y;
    XMoveWindow(state_->display(), state_->window, state_->frame.x, state_->frame.y);
    state_->connection->flush();
    return true;
  }

  bool set_size(double width, double height) override {
    if (!state_->usable()) return false;
    settle(*state_);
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

void OverlayState::write_opacity(double value) {
  shown_alpha = value;
  if (!usable()) return;
  write_cardinal(display(), window, connection->atoms().net_wm_window_opacity, opacity_property_value(value));
  if (value != 0.0 && map_pending) send_pending_map();  // it shows something: on screen now
  connection->flush();
}

void OverlayState::send_pending_map() {
  map_pending = false;
  XMapWindow(display(), window);
  connection->flush();
}

void OverlayState::set_off_screen(bool value) {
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

void OverlayState::destroy() {
  if (destroyed) return;
  destroyed = true;
  ++fade_generation;
  session->remove_overlay(window);
  if (connection->dead()) {
    for (const Patch& p : patches) session->remove_overlay(p.window);
    patches.clear();
    return;
  }
  ErrorTrap trap(display());
  destroy_patches(*this);
  XDestroyWindow(display(), window);
  if (own_colormap) XFreeColormap(display(), colormap);
  trap.sync_ok();
}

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

X11OverlayWindows::~X11OverlayWindows() {
  *alive_ = false;
  if (unwatch_) unwatch_();
  if (auto connection = followed_.lock()) connection->set_stacking_listener({});
}

void X11OverlayWindows::follow_stacking(const std::shared_ptr<Connection>& connection) {
  if (followed_.lock() == connection) return;
  if (unwatch_) std::exchange(unwatch_, {})();
  followed_ = connection;
  connection->set_stacking_listener([this](const XEvent& event) { on_stacking_event(event); });
  if (!watcher_) return;
  // Events that arrive while the main loop has nothing else to do are read
  // as they come (a reply read on the connection takes the events before it
  // in with it, and the listener sees them then).
  std::weak_ptr<Connection> weak = connection;
  unwatch_ = watcher_(connection->fd(), [weak] {
    auto c = weak.lock();
    if (!c || c->dead()) return false;
    c->refresh();
    return true;
  });
}

void X11OverlayWindows::on_stacking_event(const XEvent& event) {
  // The program's own windows move because it moved them.
  if (session_.is_overlay(event.xany.window)) return;
  if (keep_posted_) return;
  keep_posted_ = true;
  (void)loop_.post([this, alive = alive_] {
    if (*alive) keep_in_place();
  });
}

void X11OverlayWindows::keep_in_place() {
  keep_posted_ = false;
  std::erase_if(overlays_, [](const std::weak_ptr<OverlayState>& weak) {
    auto state = weak.lock();
    return !state || state->destroyed;
  });
  for (const auto& weak : overlays_) {
    auto state = weak.lock();
    if (state && state->mapped && state->place) repair(*state);
  }
}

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
    settle(*state);
    state->set_off_screen(!running);
    if (running && state->mapped) {
      schedule_repaints(state);
      realise(*state);
    }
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
  follow_stacking(connection);
  return std::make_unique<X11OverlayWindow>(label, std::move(state));
}

}  // namespace tessmar::platform::x11
