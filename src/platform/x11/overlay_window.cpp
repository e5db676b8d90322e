#include "platform/x11/overlay_window.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>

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

  Display* display() const { return connection->display(); }
  bool usable() const { return !destroyed && !connection->dead(); }

  void write_opacity(double value) {
    shown_alpha = value;
    if (!usable()) return;
    write_cardinal(display(), window, connection->atoms().net_wm_window_opacity, opacity_property_value(value));
    connection->flush();
  }

  // Shows nothing (an empty bounding shape) or its whole frame again.
  void set_off_screen(bool value) {
    off_screen = value;
    if (!usable()) return;
    ErrorTrap trap(display());
    if (value) {
      XserverRegion empty = XFixesCreateRegion(display(), nullptr, 0);
      XFixesSetWindowShapeRegion(display(), window, ShapeBounding, 0, 0, empty);
      XFixesDestroyRegion(display(), empty);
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
    session->remove_overlay(window);
    if (connection->dead()) return;
    ErrorTrap trap(display());
    XDestroyWindow(display(), window);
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
    ErrorTrap trap(s_->display());
    XSetWindowBackground(s_->display(), s_->window,
                         pixel_for(color, s_->red_mask, s_->green_mask, s_->blue_mask, s_->argb));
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
      // An empty input shape: pointer events go to whatever lies below.
      XserverRegion empty = XFixesCreateRegion(s_->display(), nullptr, 0);
      XFixesSetWindowShapeRegion(s_->display(), s_->window, ShapeInput, 0, 0, empty);
      XFixesDestroyRegion(s_->display(), empty);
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
    ++s_->fade_generation;
    s_->alpha = alpha;
    s_->write_opacity(alpha);
  }

  double alpha() const override { return s_->destroyed ? 0.0 : s_->alpha; }

  void set_alpha_animated(double alpha, double duration_seconds) override {
    if (s_->destroyed) return;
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
    put_in_front(s_);
  }

  void order_out() override {
    if (!s_->usable()) return;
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
    if (relative_to == 0) {
      if (mode == WindowOrderingMode::Above) {
        put_in_front(s_);
        return;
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
    if (sibling != None && sibling != s_->window) {
      const bool below = mode == WindowOrderingMode::Below;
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
    const Origin origin = primary_origin(*state_->connection);
    XMoveWindow(state_->display(), state_->window, static_cast<int>(std::lround(x)) + origin.x,
                static_cast<int>(std::lround(y)) + origin.y);
    state_->connection->flush();
    return true;
  }

  bool set_size(double width, double height) override {
    if (!state_->usable()) return false;
    XResizeWindow(state_->display(), state_->window, static_cast<unsigned>(to_extent(width)),
                  static_cast<unsigned>(to_extent(height)));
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
  state->red_mask = visual->red_mask;
  state->green_mask = visual->green_mask;
  state->blue_mask = visual->blue_mask;

  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = 0;
  attributes.border_pixel = 0;
  attributes.colormap = state->colormap;
  const Origin origin = primary_origin(*connection);
  state->window =
      XCreateWindow(display, connection->root(), static_cast<int>(std::lround(frame.x)) + origin.x,
                    static_cast<int>(std::lround(frame.y)) + origin.y, static_cast<unsigned>(to_extent(frame.width)),
                    static_cast<unsigned>(to_extent(frame.height)), 0, depth, InputOutput, visual,
                    CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWColormap, &attributes);
  if (state->window == None || !trap.sync_ok()) {
    log::warn(log::targets::kX11Overlay, "cannot create overlay window {}", label);
    if (state->own_colormap) XFreeColormap(display, state->colormap);
    return nullptr;
  }

  XClassHint hint{const_cast<char*>("tessmar-overlay"), const_cast<char*>("tessmar")};
  XSetClassHint(display, state->window, &hint);
  XStoreName(display, state->window, "");
  const Atoms& a = connection->atoms();
  XChangeProperty(display, state->window, a.net_wm_name, a.utf8_string, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(""), 0);
  write_cardinal(display, state->window, a.net_wm_pid, static_cast<std::uint32_t>(::getpid()));
  connection->flush();
  session_.add_overlay(state->window);
  if (!compositor) state->set_off_screen(true);
  overlays_.push_back(state);
  return std::make_unique<X11OverlayWindow>(label, std::move(state));
}

}  // namespace tessmar::platform::x11
