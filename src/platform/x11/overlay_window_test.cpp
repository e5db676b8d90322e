// Overlay windows on a real X server with a window manager and a compositor.
// GoogleTest first: X.h defines None, which its headers use as a name.
#include <gtest/gtest.h>

#include "platform/x11/overlay_window.hpp"

#include <X11/extensions/shape.h>
#include <unistd.h>

#include <fmt/format.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "platform/overlay/order_below_verified.hpp"
#include "platform/overlay/overlay_member.hpp"
#include "platform/x11/argb_image.hpp"
#include "platform/x11/clients.hpp"
#include "platform/x11/front_place.hpp"
#include "platform/x11/overlay_window_state.hpp"
#include "platform/x11/stack_view.hpp"
#include "platform/x11/window_facts.hpp"
#include "support/log_capture.hpp"
#include "support/platform/x11/desktop_fixture.hpp"
#include "support/platform/x11/request_counter.hpp"

namespace tessmar::platform::x11 {
namespace {

using namespace std::chrono_literals;
using core::displays::Rect;
using testing::DesktopTest;

TEST(OverlayValues, OpacityPropertyIsTheAlphaScaledAndClamped) {
  struct Case {
    double alpha;
    std::uint32_t value;
  };
  const std::vector<Case> cases{
      {0.0, 0}, {1.0, 0xFFFFFFFFu}, {0.5, 0x80000000u}, {1.5, 0xFFFFFFFFu}, {-0.2, 0}, {0.4, 1717986918u},
  };
  for (const auto& k : cases) EXPECT_EQ(opacity_property_value(k.alpha), k.value) << k.alpha;
}

TEST(OverlayValues, PixelsOfColours) {
  const unsigned long r = 0xFF0000, g = 0x00FF00, b = 0x0000FF;
  struct Case {
    WindowColor color;
    bool argb;
    unsigned long pixel;
  };
  const std::vector<Case> cases{
      {WindowColor::clear_color(), true, 0},
      {WindowColor::srgb(0, 0, 0), true, 0xFF000000},
      {WindowColor::srgb(1, 0.5, 0), true, 0xFFFF8000},
      {WindowColor::srgb(1, 1, 1, 0.5), true, 0x80808080},  // premultiplied
      {WindowColor::srgb(1, 0.5, 0), false, 0xFF8000},
      {WindowColor::srgb(2, -1, 0.2), false, 0xFF0033},     // clamped
  };
  for (const auto& k : cases) EXPECT_EQ(pixel_for(k.color, r, g, b, k.argb), k.pixel) << std::hex << k.pixel;
}

class OverlayTest : public DesktopTest {
 protected:
  std::unique_ptr<OverlayWindow> build(const Rect& frame = {0, 0, 1280, 800}) {
    return desktop_->overlay_windows().build("overlay-1-a", frame);
  }

  static Window id(OverlayWindow& w) { return static_cast<Window>(w.native()->window_number()); }

  std::optional<std::uint32_t> opacity(Window w) {
    desktop_->sync();
    return client_->cardinal(w, "_NET_WM_WINDOW_OPACITY");
  }

  int input_rectangles(Window w) {
    desktop_->sync();
    int count = -1;
    int ordering = 0;
    XRectangle* rects = XShapeGetRectangles(client_->display(), w, ShapeInput, &count, &ordering);
    if (rects != nullptr) XFree(rects);
    return count;
  }

  // Position of a window (by its frame) among the root's children, bottom to top.
  std::ptrdiff_t place(Window top_level) {
    desktop_->sync();
    auto order = client_->stacking();
    auto it = std::find(order.begin(), order.end(), top_level);
    return it == order.end() ? -1 : it - order.begin();
  }

  // The screen's colour at a point, as the compositing manager painted it.
  // (GetImage of the root answers the composited screen. xwd does not: it
  // reads the area of every window in another visual, such as the 32-bit
  // overlays, from that window's own contents, so a screenshot taken with it
  // shows an overlay's uncomposited black wherever the overlay is not
  // covered.)
  std::uint32_t screen_pixel(int x, int y) {
    XImage* image = XGetImage(client_->display(), client_->root(), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    const auto p = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
  }

  // Every channel of `p` within `tolerance` of `expected`'s.
  static bool near(std::uint32_t p, std::uint32_t expected, int tolerance) {
    for (int shift : {0, 8, 16}) {
      const int a = static_cast<int>((p >> shift) & 0xFF);
      const int b = static_cast<int>((expected >> shift) & 0xFF);
      if (std::abs(a - b) > tolerance) return false;
    }
    return true;
  }

  // The colour scaled by 1 - alpha, as an overlay tinted black at `alpha` shows it.
  static std::uint32_t dimmed(std::uint32_t colour, double alpha) {
    std::uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
      const double c = static_cast<double>((colour >> shift) & 0xFF) * (1.0 - alpha);
      out |= static_cast<std::uint32_t>(std::lround(c)) << shift;
    }
    return out;
  }

  // The centre of a 200 × 150 client window on the screen.
  std::pair<int, int> centre(Window w) {
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(client_->display(), w, client_->root(), 100, 75, &x, &y, &child);
    return {x, y};
  }

  // Runs the main loop for `duration` as the program's own loop would: its
  // timers fire as real time passes (fade steps, repaints), while the test's
  // connection keeps reading events.
  void run_loop_for(std::chrono::milliseconds duration) {
    for (std::chrono::milliseconds ran{0}; ran < duration; ran += kFadeStep) {
      testing::wait_until(
          client_->display(), [] { return false; }, kFadeStep);
      loop_.advance(kFadeStep);
    }
  }

  // Runs the watches, then the main loop with its timers as far as real
  // time went on since the last call (fade steps, the repaints after a map),
  // as the program's own loop would.
  void keep_loop_going() {
    pump_watch(1ms);
    const auto now = std::chrono::steady_clock::now();
    if (!loop_went_to_) loop_went_to_ = now;
    const auto step = std::chrono::duration_cast<std::chrono::milliseconds>(now - *loop_went_to_);
    loop_.advance(step);
    *loop_went_to_ += step;
  }

  std::vector<std::int64_t> listed_numbers() {
    std::vector<std::int64_t> out;
    for (const auto& row : desktop_->window_server().window_list(kWindowListOnScreenExcludingDesktop, 0)) {
      out.push_back(row.number.value_or(0));
    }
    return out;
  }

  std::optional<std::chrono::steady_clock::time_point> loop_went_to_;
};

TEST_F(OverlayTest, BuildsAHiddenUnmanagedArgbWindow) {
  auto overlay = build({0, 0, 640, 400});
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->label(), "overlay-1-a");
  ASSERT_NE(overlay->native(), nullptr);
  XWindowAttributes attributes{};
  ASSERT_NE(XGetWindowAttributes(client_->display(), id(*overlay), &attributes), 0);
  EXPECT_TRUE(attributes.override_redirect);
  EXPECT_EQ(attributes.map_state, IsUnmapped);
  EXPECT_EQ(attributes.depth, 32);
  EXPECT_EQ(attributes.width, 640);
  EXPECT_EQ(attributes.height, 400);
  EXPECT_FALSE(client_->managed(id(*overlay)));
  auto numbers = listed_numbers();
  EXPECT_EQ(std::count(numbers.begin(), numbers.end(), std::int64_t(id(*overlay))), 0);
}

// A new overlay is put on screen at opacity 0 and taken off again at once
// (create_overlay): the server never sees it mapped, which would make it
// work out what shows of every window below twice. One that is ordered in
// at opacity 0 is in the program's window list at once and on the server
// once the task is done, or as soon as it shows something.
TEST_F(OverlayTest, AnOverlayThatShowsNothingReachesTheServerOnlyOnceTheTaskIsDone) {
  const Window one = client_->make_window(window_description("One", 1001, 60, 60));
  client_->activate(one);
  const std::unique_ptr<Display, decltype(&XCloseDisplay)> connection(XOpenDisplay(server_->display().c_str()),
                                                                      &XCloseDisplay);
  ASSERT_NE(connection, nullptr);
  Display* watcher = connection.get();
  XSelectInput(watcher, DefaultRootWindow(watcher), SubstructureNotifyMask);
  XSync(watcher, False);
  // The windows the server mapped and unmapped since the last call.
  auto maps_and_unmaps = [&] {
    desktop_->sync();
    XSync(watcher, False);
    std::vector<std::pair<int, Window>> out;
    while (XPending(watcher) > 0) {
      XEvent event;
      XNextEvent(watcher, &event);
      if (event.type == MapNotify) out.emplace_back(MapNotify, event.xmap.window);
      if (event.type == UnmapNotify) out.emplace_back(UnmapNotify, event.xunmap.window);
    }
    return out;
  };
  using Events = std::vector<std::pair<int, Window>>;

  auto a = overlay::create_overlay(desktop_->overlay_windows(), "overlay-1-a", {0, 0, 1280, 800});
  auto b = overlay::create_overlay(desktop_->overlay_windows(), "overlay-1-b", {0, 0, 1280, 800});
  ASSERT_TRUE(a && b);
  loop_.run_pending();
  EXPECT_EQ(maps_and_unmaps(), Events{});
  const Window wa = id(*a->window);
  const Window wb = id(*b->window);

  // Ordered in at opacity 0 below the focused window: listed at once right
  // behind it, and verified there, as the fade that follows needs.
  EXPECT_EQ(overlay::order_below_verified(desktop_->window_server(), *a->native, static_cast<std::uint32_t>(one)),
            overlay::OrderOutcome::Ordered);
  auto numbers = listed_numbers();
  auto at = std::find(numbers.begin(), numbers.end(), std::int64_t(one));
  ASSERT_NE(at, numbers.end());
  ASSERT_NE(at + 1, numbers.end());
  EXPECT_EQ(*(at + 1), std::int64_t(wa));
  EXPECT_EQ(maps_and_unmaps(), Events{});
  loop_.run_pending();
  EXPECT_EQ(maps_and_unmaps(), (Events{{MapNotify, wa}}));
  EXPECT_EQ(place(wa) + 1, place(client_->frame_of(one)));

  // Ordered in and made to show something in the same task: mapped then.
  b->native->order_front_regardless();
  b->native->set_alpha(0.4);
  EXPECT_EQ(maps_and_unmaps(), (Events{{MapNotify, wb}}));
  // Ordered in and out again at opacity 0: the server sees nothing of it.
  b->native->order_out();
  b->native->set_alpha(0.0);
  EXPECT_EQ(maps_and_unmaps(), (Events{{UnmapNotify, wb}}));
  b->native->order_front_regardless();
  b->native->order_out();
  loop_.run_pending();
  EXPECT_EQ(maps_and_unmaps(), Events{});
  EXPECT_FALSE(client_->viewable(wb));
}

TEST_F(OverlayTest, OrderedDirectlyBelowAGivenWindow) {
  const Window a = client_->make_window(window_description("Alpha", 1001, 40, 40));
  const Window b = client_->make_window(window_description("Bravo", 1002, 300, 60));
  const Window c = client_->make_window(window_description("Charlie", 1003, 560, 80));
  client_->activate(c);
  auto overlay = build();
  ASSERT_TRUE(overlay);
  NativeWindow& native = *overlay->native();
  // An overlay that shows nothing is always restacked itself (patches stand
  // in for one that shows: see TheWindowLeftGetsAPatchAndTheOverlayStays).
  native.set_alpha(0.0);
  const Window o = id(*overlay);

  for (Window anchor : {b, a, c}) {
    native.order_window(WindowOrderingMode::Below, static_cast<std::int64_t>(anchor));
    desktop_->sync();
    EXPECT_EQ(place(o) + 1, place(client_->frame_of(anchor))) << "below 0x" << std::hex << anchor;
    // The window list shows the overlay right behind the anchor, as the program's own window.
    auto numbers = listed_numbers();
    auto at = std::find(numbers.begin(), numbers.end(), std::int64_t(anchor));
    ASSERT_NE(at, numbers.end());
    ASSERT_NE(at + 1, numbers.end());
    EXPECT_EQ(*(at + 1), std::int64_t(o));
  }
  for (const auto& row : desktop_->window_server().window_list(kWindowListOnScreenExcludingDesktop, 0)) {
    if (row.number == std::int64_t(o)) {
      EXPECT_EQ(row.owner_pid, std::int64_t(::getpid()));
      EXPECT_EQ(row.owner_name, "tessmar");
      EXPECT_EQ(row.layer, 0);
      EXPECT_EQ(row.bounds, (Rect{0, 0, 1280, 800}));
    }
  }

  // In front of every application window (see InFrontStaysBelowDocksAndMenus
  // for the layers that stay in front).
  native.order_front_regardless();
  desktop_->sync();
  for (Window w : {a, b, c}) EXPECT_GT(place(o), place(client_->frame_of(w)));
  EXPECT_EQ(listed_numbers().front(), std::int64_t(o));

  native.order_out();
  desktop_->sync();
  EXPECT_FALSE(client_->viewable(o));
  auto numbers = listed_numbers();
  EXPECT_EQ(std::count(numbers.begin(), numbers.end(), std::int64_t(o)), 0);

  // Below a window that does not exist (or no longer does: an anchor kept
  // after its window closed): shown, order unchanged, nothing warned of.
  tessmar::testing::LogCapture capture;
  native.order_window(WindowOrderingMode::Below, 0x7FFFFF);
  loop_.run_pending();  // it shows nothing yet: mapped once the task is done
  desktop_->sync();
  EXPECT_TRUE(client_->viewable(o));
  EXPECT_TRUE(capture.messages(log::Level::Warn).empty());
}

TEST_F(OverlayTest, ClickThroughAndOpacity) {
  auto overlay = build();
  ASSERT_TRUE(overlay);
  NativeWindow& native = *overlay->native();
  const Window o = id(*overlay);
  native.set_ignores_mouse_events(true);
  EXPECT_EQ(input_rectangles(o), 0);
  native.set_ignores_mouse_events(false);
  EXPECT_EQ(input_rectangles(o), 1);
  native.set_ignores_mouse_events(true);
  EXPECT_EQ(input_rectangles(o), 0);

  EXPECT_DOUBLE_EQ(native.alpha(), 1.0);
  native.set_alpha(0.5);
  EXPECT_DOUBLE_EQ(native.alpha(), 0.5);
  EXPECT_EQ(opacity(o), 0x80000000u);
  native.set_alpha(1.5);
  EXPECT_DOUBLE_EQ(native.alpha(), 1.5);
  EXPECT_EQ(opacity(o), 0xFFFFFFFFu);
}

TEST_F(OverlayTest, AnimatedAlphaIsSteppedOnTheMainLoop) {
  auto overlay = build();
  ASSERT_TRUE(overlay);
  NativeWindow& native = *overlay->native();
  const Window o = id(*overlay);
  native.set_alpha(0.0);
  native.set_alpha_animated(0.8, 0.16);
  EXPECT_DOUBLE_EQ(native.alpha(), 0.8);
  EXPECT_EQ(opacity(o), 0u);
  loop_.advance(kFadeStep);
  const auto midway = opacity(o).value_or(0);
  EXPECT_GT(midway, 0u);
  EXPECT_LT(midway, opacity_property_value(0.8));
  loop_.advance(std::chrono::milliseconds(300));
  EXPECT_EQ(opacity(o), opacity_property_value(0.8));
  EXPECT_EQ(loop_.pending_timers(), 0u);

  // A later change wins over a fade still running.
  native.set_alpha_animated(0.2, 0.16);
  loop_.advance(kFadeStep);
  native.set_alpha(0.6);
  loop_.advance(std::chrono::milliseconds(300));
  EXPECT_EQ(opacity(o), opacity_property_value(0.6));
  EXPECT_DOUBLE_EQ(native.alpha(), 0.6);

  // Without a running loop the target is set at once.
  loop_.stop();
  native.set_alpha_animated(0.3, 0.5);
  EXPECT_EQ(opacity(o), opacity_property_value(0.3));
}

TEST_F(OverlayTest, MovesResizesAndDestroys) {
  auto overlay = build({0, 0, 100, 100});
  ASSERT_TRUE(overlay);
  const Window o = id(*overlay);
  EXPECT_TRUE(overlay->set_position(100, 50));
  EXPECT_TRUE(overlay->set_size(300, 200));
  XWindowAttributes attributes{};
  desktop_->sync();
  ASSERT_NE(XGetWindowAttributes(client_->display(), o, &attributes), 0);
  EXPECT_EQ(attributes.x, 100);
  EXPECT_EQ(attributes.y, 50);
  EXPECT_EQ(attributes.width, 300);
  EXPECT_EQ(attributes.height, 200);

  NativeWindow* native = overlay->native();
  EXPECT_TRUE(overlay->destroy());
  desktop_->sync();
  EXPECT_EQ(XGetWindowAttributes(client_->display(), o, &attributes), 0);
  EXPECT_FALSE(overlay->destroy());
  EXPECT_FALSE(overlay->set_position(0, 0));
  EXPECT_FALSE(overlay->set_size(10, 10));
  EXPECT_EQ(native->window_number(), 0);
  EXPECT_EQ(native->alpha(), 0.0);
  native->set_alpha(0.5);
  native->order_front_regardless();
}

TEST_F(OverlayTest, DroppingTheHandleDestroysTheWindow) {
  Window o = None;
  {
    auto overlay = build();
    ASSERT_TRUE(overlay);
    o = id(*overlay);
  }
  desktop_->sync();
  XWindowAttributes attributes{};
  EXPECT_EQ(XGetWindowAttributes(client_->display(), o, &attributes), 0);
}

// A window that the overlay dims, and one that stays bright: the screen as a
// person sees it, saved as a PNG in the build folder.
TEST_F(OverlayTest, DimsEverythingBelowTheBrightWindow) {
  const Window bright = client_->make_window(window_description("Bright", 1001, 60, 60, 0xFFFFFF));
  const Window dim_b = client_->make_window(window_description("DimB", 1002, 460, 200, 0xC080FF));
  const Window dim_c = client_->make_window(window_description("DimC", 1003, 860, 340, 0xFFC040));
  client_->activate(bright);
  ASSERT_TRUE(testing::wait_until(client_->display(), [&] {
    auto numbers = listed_numbers();
    return !numbers.empty() && numbers.front() == std::int64_t(bright);
  }));
  auto overlay = build();
  ASSERT_TRUE(overlay);
  NativeWindow& native = *overlay->native();
  native.set_opaque(false);
  native.set_has_shadow(false);
  native.set_ignores_mouse_events(true);
  native.set_background_color(WindowColor::srgb(0, 0, 0));
  native.set_alpha(0.5);
  native.order_window(WindowOrderingMode::Below, static_cast<std::int64_t>(bright));

  Display* d = client_->display();
  const auto [bx, by] = centre(bright);
  const auto [b2x, b2y] = centre(dim_b);
  const auto [c2x, c2y] = centre(dim_c);
  // The compositor paints on its own time: wait for the dimmed frame.
  const bool painted = testing::wait_until(d, [&] {
    return near(screen_pixel(b2x, b2y), 0x604080, 6) && near(screen_pixel(c2x, c2y), 0x806020, 6) &&
           near(screen_pixel(bx, by), 0xFFFFFF, 2);
  });

  XImage* shot = XGetImage(d, client_->root(), 0, 0, 1280, 800, AllPlanes, ZPixmap);
  ASSERT_NE(shot, nullptr);
  std::vector<std::uint32_t> pixels(1280 * 800);
  for (int y = 0; y < 800; ++y) {
    for (int x = 0; x < 1280; ++x) {
      pixels[static_cast<std::size_t>(y * 1280 + x)] = 0xFF000000u | (XGetPixel(shot, x, y) & 0xFFFFFF);
    }
  }
  XDestroyImage(shot);
  auto png = encode_png(ArgbImage(1280, 800, pixels));
  ASSERT_TRUE(png);
  std::filesystem::create_directories("x11-screenshots");
  std::ofstream("x11-screenshots/dimmed.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));

  EXPECT_TRUE(painted) << "bright " << std::hex << screen_pixel(bx, by) << " dimmed " << screen_pixel(b2x, b2y) << " "
                       << screen_pixel(c2x, c2y);
  auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * 1280 + x)] & 0xFFFFFF; };
  // At 0.5 the dimmed windows are about half as bright; the bright one is untouched.
  EXPECT_TRUE(near(at(bx, by), 0xFFFFFF, 2)) << std::hex << at(bx, by);
  EXPECT_TRUE(near(at(b2x, b2y), 0x604080, 6)) << std::hex << at(b2x, b2y);
  EXPECT_TRUE(near(at(c2x, c2y), 0x806020, 6)) << std::hex << at(c2x, c2y);
}

// The overlay driver's own sequence on a real desktop: both windows of a
// display are built (each put on screen once and taken off again), the
// incoming one is tinted, put in front and faded in, which dims everything;
// focus then moves to a window, the shown overlay is ordered below it, and
// later below another one. The windows below the overlay and the desktop
// stay visible at the dimmed brightness throughout.
TEST_F(OverlayTest, DriverSequenceDimsEverythingButTheWindowItIsOrderedBelow) {
  constexpr double kAlpha = 0.4;
  constexpr std::uint32_t kDesktop = 0x808080;  // the compositing manager's plain background
  const Window one = client_->make_window(window_description("One", 1001, 60, 60, 0xFFFFFF));
  const Window two = client_->make_window(window_description("Two", 1002, 460, 200, 0xC080FF));
  const Rect screen{0, 0, 1280, 800};
  auto a = overlay::create_overlay(desktop_->overlay_windows(), "overlay-1-a", screen);
  auto b = overlay::create_overlay(desktop_->overlay_windows(), "overlay-1-b", screen);
  ASSERT_TRUE(a && b);
  NativeWindow& shown = *b->native;
  overlay::tint(shown, {0, 0, 0});
  shown.order_front_regardless();
  overlay::fade(shown, true, kAlpha, 0.2);
  run_loop_for(std::chrono::milliseconds(300));

  const auto [ox, oy] = centre(one);
  const auto [tx, ty] = centre(two);
  struct Expectation {
    const char* what;
    int x;
    int y;
    std::uint32_t colour;
  };
  // Waits for the compositing manager to paint the expected frame; the
  // failure names every point that differs.
  auto screen_shows = [&](const std::vector<Expectation>& expected) -> ::testing::AssertionResult {
    desktop_->sync();
    const bool painted = testing::wait_until(client_->display(), [&] {
      return std::all_of(expected.begin(), expected.end(),
                         [&](const Expectation& e) { return near(screen_pixel(e.x, e.y), e.colour, 6); });
    });
    if (painted) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    for (const auto& e : expected) {
      failure << fmt::format("{}: {:06x} (expected {:06x}) ", e.what, screen_pixel(e.x, e.y), e.colour);
    }
    return failure;
  };

  EXPECT_TRUE(screen_shows({{"desktop", 1200, 760, dimmed(kDesktop, kAlpha)},
                            {"one", ox, oy, dimmed(0xFFFFFF, kAlpha)},
                            {"two", tx, ty, dimmed(0xC080FF, kAlpha)}}))
      << "everything dimmed";

  client_->activate(one);
  EXPECT_EQ(overlay::order_below_verified(desktop_->window_server(), shown, static_cast<std::uint32_t>(one)),
            overlay::OrderOutcome::Ordered);
  run_loop_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(screen_shows({{"desktop", 1200, 760, dimmed(kDesktop, kAlpha)},
                            {"one", ox, oy, 0xFFFFFF},
                            {"two", tx, ty, dimmed(0xC080FF, kAlpha)}}))
      << "below the first window";

  client_->activate(two);
  EXPECT_EQ(overlay::order_below_verified(desktop_->window_server(), shown, static_cast<std::uint32_t>(two)),
            overlay::OrderOutcome::Ordered);
  run_loop_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(screen_shows({{"desktop", 1200, 760, dimmed(kDesktop, kAlpha)},
                            {"one", ox, oy, dimmed(0xFFFFFF, kAlpha)},
                            {"two", tx, ty, 0xC080FF}}))
      << "below the second window";
}

// Moving from a window to the one the manager raised above it, the overlay
// stays where it is and puts a patch over the window left, so that only
// that window is repainted: the window left is dimmed once, the program's
// window list has the overlay below the new window, and the patch of the
// right size waited off screen. Back below the window left, the patch goes
// off screen again and the overlay does not move.
TEST_F(OverlayTest, TheWindowLeftGetsAPatchAndTheOverlayStays) {
  constexpr double kAlpha = 0.4;
  const Window one = client_->make_window(window_description("One", 1001, 60, 60, 0xFFFFFF));
  const Window two = client_->make_window(window_description("Two", 1002, 460, 200, 0xC080FF));
  auto overlay = overlay::create_overlay(desktop_->overlay_windows(), "overlay-1-a", {0, 0, 1280, 800});
  ASSERT_TRUE(overlay);
  NativeWindow& shown = *overlay->native;
  overlay::tint(shown, {0, 0, 0});
  shown.set_alpha(kAlpha);
  client_->activate(one);
  ASSERT_EQ(overlay::order_below_verified(desktop_->window_server(), shown, static_cast<std::uint32_t>(one)),
            overlay::OrderOutcome::Ordered);

  const auto [ox, oy] = centre(one);
  const auto [tx, ty] = centre(two);
  auto shows_one_dimmed_once = [&] {
    return testing::wait_until(client_->display(), [&] {
      return near(screen_pixel(ox, oy), dimmed(0xFFFFFF, kAlpha), 6) && near(screen_pixel(tx, ty), 0xC080FF, 2);
    });
  };
  const Window overlay_window = static_cast<Window>(shown.window_number());
  const Window frame_one = client_->frame_of(one);
  const Window frame_two = client_->frame_of(two);
  auto below = [&](Window frame) {
    const auto order = client_->stacking();
    auto it = std::find(order.begin(), order.end(), frame);
    return it == order.end() || it == order.begin() ? None : *(it - 1);
  };
  auto geometry = [&](Window w) {
    Window root = None;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(client_->display(), w, &root, &x, &y, &width, &height, &border, &depth);
    return std::array<int, 4>{x, y, static_cast<int>(width), static_cast<int>(height)};
  };
  // The compositing manager's requests, to see when it takes a picture of
  // a patch (Composite's NameWindowPixmap).
  auto recorder = testing::RequestCounter::start(server_->display());
  ASSERT_TRUE(recorder) << recorder.error();
  int composite = 0, event_base = 0, error_base = 0;
  ASSERT_TRUE(XQueryExtension(client_->display(), "Composite", &composite, &event_base, &error_base));
  auto pictures_taken_of = [&](Window w) {
    int n = 0;
    for (const auto& r : (*recorder)->take_trail()) n += r.major == composite && r.minor == 6 && r.first == w ? 1 : 0;
    return n;
  };
  (*recorder)->keep_trail(true);
  run_loop_for(kReadyAfter + kFadeStep);
  desktop_->sync();
  EXPECT_EQ(below(frame_one), overlay_window);
  // A new patch for the window the overlay stands below: shown once nearly
  // clear, for the compositing manager to take its picture now, not when
  // the patch is first needed.
  std::optional<Window> waiting;
  for (Window w : client_->stacking()) {
    if (client_->wm_class(w) == std::pair<std::string, std::string>{"tessmar-patch", "tessmar"}) waiting = w;
  }
  ASSERT_TRUE(waiting);
  int pictures = 0;
  EXPECT_TRUE(testing::wait_until(client_->display(), [&] {
    pictures += pictures_taken_of(*waiting);
    return pictures > 0;
  })) << "the compositing manager never painted the new patch";
  EXPECT_EQ(geometry(*waiting)[2], geometry(frame_one)[2]);
  const std::uint32_t corner_shown = screen_pixel(2, 2);
  // Then it waits off screen at that size, with the overlay's opacity; the
  // screen where it stood looks as it did while it was shown.
  run_loop_for(kPictureFor + kFadeStep);
  desktop_->sync();
  EXPECT_TRUE(testing::wait_until(client_->display(), [&] { return near(screen_pixel(2, 2), corner_shown, 2); }))
      << std::hex << screen_pixel(2, 2) << " " << corner_shown;
  const auto off = geometry(*waiting);
  EXPECT_LE(off[0] + off[2], 0);
  EXPECT_EQ(off[2], geometry(frame_one)[2]);
  EXPECT_EQ(opacity(*waiting), opacity(overlay_window));
  (void)pictures_taken_of(*waiting);

  client_->activate(two);
  ASSERT_EQ(overlay::order_below_verified(desktop_->window_server(), shown, static_cast<std::uint32_t>(two)),
            overlay::OrderOutcome::Ordered);
  desktop_->sync();
  const Window patch = below(frame_two);
  EXPECT_EQ(patch, *waiting);
  EXPECT_EQ(geometry(patch), geometry(frame_one));
  EXPECT_EQ(below(frame_one), overlay_window) << "the overlay has not moved";
  EXPECT_EQ(opacity(patch), opacity(overlay_window));
  EXPECT_EQ(input_rectangles(patch), 0);
  EXPECT_TRUE(shows_one_dimmed_once()) << std::hex << screen_pixel(ox, oy) << " " << screen_pixel(tx, ty);
  desktop_->sync();
  EXPECT_EQ(pictures_taken_of(patch), 0)
      << "the compositing manager had to take the patch's picture when it was needed";
  (*recorder)->keep_trail(false);
  // The window list has the overlay below the new window.
  const auto numbers = listed_numbers();
  auto at = [&](std::int64_t n) { return std::find(numbers.begin(), numbers.end(), n) - numbers.begin(); };
  EXPECT_EQ(at(static_cast<std::int64_t>(two)), 0);
  EXPECT_LT(at(static_cast<std::int64_t>(overlay_window)), at(static_cast<std::int64_t>(one)));

  // Below the window left, which lies lower: the patch goes, the overlay stays.
  ASSERT_EQ(overlay::order_below_verified(desktop_->window_server(), shown, static_cast<std::uint32_t>(one)),
            overlay::OrderOutcome::Ordered);
  desktop_->sync();
  EXPECT_EQ(below(frame_one), overlay_window);
  const auto parked = geometry(patch);
  EXPECT_LE(parked[0] + parked[2], 0) << "the patch is off screen";
}

// A patch follows the window it dims as the window moves, and leaves when
// the window leaves the screen, without the overlay being asked again.
TEST_F(OverlayTest, APatchFollowsItsWindowAndLeavesWithIt) {
  const Window one = client_->make_window(window_description("One", 1001, 60, 60, 0xFFFFFF));
  const Window two = client_->make_window(window_description("Two", 1002, 460, 200, 0xC080FF));
  auto overlay = overlay::create_overlay(desktop_->overlay_windows(), "overlay-1-a", {0, 0, 1280, 800});
  ASSERT_TRUE(overlay);
  NativeWindow& shown = *overlay->native;
  overlay::tint(shown, {0, 0, 0});
  shown.set_alpha(0.4);
  client_->activate(one);
  ASSERT_EQ(overlay::order_below_verified(desktop_->window_server(), shown, static_cast<std::uint32_t>(one)),
            overlay::OrderOutcome::Ordered);
  client_->activate(two);
  ASSERT_EQ(overlay::order_below_verified(desktop_->window_server(), shown, static_cast<std::uint32_t>(two)),
            overlay::OrderOutcome::Ordered);
  desktop_->sync();
  const Window frame_one = client_->frame_of(one);
  auto geometry = [&](Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(client_->display(), w, &a);
    return std::array<int, 4>{a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
  };
  auto patch_over = [&](Window frame) -> std::optional<Window> {
    const auto order = client_->stacking();
    auto it = std::find(order.begin(), order.end(), frame);
    if (it == order.end() || it + 1 == order.end()) return std::nullopt;
    if (client_->wm_class(*(it + 1)) != std::pair<std::string, std::string>{"tessmar-patch", "tessmar"})
      return std::nullopt;
    return *(it + 1);
  };
  // Runs the program's watch and loop until `condition` holds.
  auto eventually = [&](const std::function<bool()>& condition) {
    return testing::wait_until(
        client_->display(),
        [&] {
          pump_watch(1ms);
          loop_.run_pending();
          desktop_->sync();
          return condition();
        },
        5000ms);
  };
  const auto patch = patch_over(frame_one);
  ASSERT_TRUE(patch);
  EXPECT_EQ(geometry(*patch), geometry(frame_one));

  XMoveWindow(client_->display(), one, 200, 420);
  XFlush(client_->display());
  EXPECT_TRUE(eventually([&] { return geometry(*patch) == geometry(frame_one) && geometry(frame_one)[0] > 60; }))
      << "the patch stays on the window as it moves";
  EXPECT_EQ(patch_over(frame_one), patch);

  XUnmapWindow(client_->display(), one);
  XFlush(client_->display());
  EXPECT_TRUE(eventually([&] {
    const auto parked = geometry(*patch);
    return parked[0] + parked[2] <= 0;
  })) << "the patch goes off screen with its window";
}

// An overlay placed in front, or below a window, stays there as the manager
// raises windows: the main loop follows the stacking on the overlay's
// connection, and a window raised above an overlay that is to dim it gets
// a patch, without anyone asking the overlay again.
TEST_F(OverlayTest, AWindowRaisedOverAnOverlayInFrontIsDimmedAtOnce) {
  constexpr double kAlpha = 0.5;
  const Window one = client_->make_window(window_description("One", 1001, 60, 60, 0xFFFFFF));
  const Window two = client_->make_window(window_description("Two", 1002, 460, 200, 0xC080FF));
  const Window three = client_->make_window(window_description("Three", 1003, 860, 340, 0xFFC040));
  auto overlay = overlay::create_overlay(desktop_->overlay_windows(), "overlay-1-a", {0, 0, 1280, 800});
  ASSERT_TRUE(overlay);
  NativeWindow& shown = *overlay->native;
  overlay::tint(shown, {0, 0, 0});
  shown.set_alpha(kAlpha);
  shown.order_front_regardless();
  for (Window w : {one, two, three, one}) {
    client_->activate(w);
    const auto [x, y] = centre(w);
    // Nothing asks the overlay again: the watch and the loop do it all.
    const bool dimmed_again = testing::wait_until(
        client_->display(),
        [&] {
          pump_watch(1ms);
          loop_.run_pending();
          return near(screen_pixel(x, y),
                      dimmed(client_->wm_class(w)->second == "One"   ? 0xFFFFFF
                             : client_->wm_class(w)->second == "Two" ? 0xC080FF
                                                                     : 0xFFC040,
                             kAlpha),
                      6);
        },
        5000ms);
    EXPECT_TRUE(dimmed_again) << client_->wm_class(w)->second << " " << std::hex << screen_pixel(x, y);
  }
}

// Shown "in front of all windows", an overlay stands above the application
// windows but below docks and menus, which stay bright; asked again while it
// stands there, it makes no request.
TEST_F(OverlayTest, InFrontStaysBelowDocksAndMenus) {
  Display* d = client_->display();
  const Window app = client_->make_window(window_description("App", 1001, 300, 300, 0xC080FF));
  auto dock_description = window_description("Panel", 1002, 0, 0, 0x40C040);
  dock_description.width = 1280;
  dock_description.height = 30;
  dock_description.type = "_NET_WM_WINDOW_TYPE_DOCK";
  const Window dock = client_->make_window(dock_description);
  client_->activate(app);
  // The manager has raised it (it does so after the activation).
  ASSERT_TRUE(testing::wait_until(client_->display(), [&] {
    const auto stacking = client_->root_list("_NET_CLIENT_LIST_STACKING");
    auto at = std::find(stacking.begin(), stacking.end(), app);
    return at != stacking.end() && std::all_of(at + 1, stacking.end(), [&](Window w) { return w == dock; });
  }));
  // A menu nobody manages, as toolkits pop them up.
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = 0xFFC040;
  const Window menu = XCreateWindow(d, client_->root(), 350, 320, 120, 200, 0, CopyFromParent, InputOutput,
                                    CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  const unsigned long menu_type = client_->atom("_NET_WM_WINDOW_TYPE_POPUP_MENU");
  XChangeProperty(d, menu, client_->atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&menu_type), 1);
  XMapRaised(d, menu);
  XSync(d, False);

  auto overlay = build();
  ASSERT_TRUE(overlay);
  NativeWindow& native = *overlay->native();
  native.set_ignores_mouse_events(true);
  native.set_background_color(WindowColor::srgb(0, 0, 0));
  native.set_alpha(0.5);
  native.order_front_regardless();
  const Window self = id(*overlay);
  EXPECT_GT(place(self), place(client_->frame_of(app)));
  EXPECT_LT(place(self), place(client_->frame_of(dock)));
  EXPECT_LT(place(self), place(menu));

  const auto [ax, ay] = centre(app);
  const bool painted = testing::wait_until(d, [&] {
    return near(screen_pixel(ax + 80, ay + 60), dimmed(0xC080FF, 0.5), 6) &&
           near(screen_pixel(400, 400), 0xFFC040, 2) && near(screen_pixel(640, 15), 0x40C040, 2);
  });
  EXPECT_TRUE(painted) << std::hex << "app " << screen_pixel(ax + 80, ay + 60) << " menu " << screen_pixel(400, 400)
                       << " dock " << screen_pixel(640, 15);

  // Asked again in place: the overlay is not restacked.
  XSelectInput(d, self, StructureNotifyMask);
  XSync(d, False);
  for (int i = 0; i < 3; ++i) native.order_front_regardless();
  desktop_->sync();
  XSync(d, False);
  int restacks = 0;
  XEvent event;
  while (XCheckTypedWindowEvent(d, self, ConfigureNotify, &event)) ++restacks;
  EXPECT_EQ(restacks, 0);
  XDestroyWindow(d, menu);
  XSync(d, False);
}

// Shown in front of all windows, an overlay stays below the windows of the
// front layers that come after it: a dock, a notification and a menu nobody
// manages show bright as they are mapped. An application window activated
// meanwhile is dimmed, and the manager, which keeps notifications among the
// application windows, raises it over the notification: the notification
// is raised in front of it again. So with patches standing in for the
// overlay (small windows) and with the overlay itself in front of the
// windows (one too large for patches).
TEST_F(OverlayTest, TheFrontLayersMappedLaterStayInFrontOfAnOverlayInFront) {
  constexpr double kAlpha = 0.5;
  struct Case {
    const char* name;
    int app_width;
    int app_height;
  };
  const std::vector<Case> cases{{"patches", 200, 150}, {"restacked", 950, 600}};
  Display* d = client_->display();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto app_description = window_description("App", 1001, 20, 100, 0xC080FF);
    app_description.width = c.app_width;
    app_description.height = c.app_height;
    const Window app = client_->make_window(app_description);
    const Window other = client_->make_window(window_description("Other", 1002, 1000, 560, 0xFFFFFF));
    client_->activate(app);
    auto overlay = overlay::create_overlay(desktop_->overlay_windows(), "overlay-1-a", {0, 0, 1280, 800});
    ASSERT_TRUE(overlay);
    NativeWindow& shown = *overlay->native;
    overlay::tint(shown, {0, 0, 0});
    shown.set_alpha(kAlpha);
    shown.order_front_regardless();
    const Window self = static_cast<Window>(shown.window_number());

    auto dock_description = window_description("Panel", 1003, 0, 770, 0x40C040);
    dock_description.width = 1280;
    dock_description.height = 30;
    dock_description.type = "_NET_WM_WINDOW_TYPE_DOCK";
    const Window dock = client_->make_window(dock_description);
    auto note_description = window_description("Note", 1004, 1000, 40, 0xFFC040);
    note_description.width = 260;
    note_description.height = 80;
    note_description.type = "_NET_WM_WINDOW_TYPE_NOTIFICATION";
    const Window note = client_->make_window(note_description);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0x40C0FF;
    const Window menu = XCreateWindow(d, client_->root(), 450, 420, 120, 200, 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    const unsigned long menu_type = client_->atom("_NET_WM_WINDOW_TYPE_POPUP_MENU");
    XChangeProperty(d, menu, client_->atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&menu_type), 1);
    XMapRaised(d, menu);
    XSync(d, False);

    // Bright where each shows (the menu stands over the application window),
    // each in front of the overlay; the application windows dimmed.
    struct Point {
      const char* what;
      Window top_level;
      int x;
      int y;
      std::uint32_t colour;
    };
    const auto [ox, oy] = centre(other);
    const std::vector<Point> points{{"dock", client_->frame_of(dock), 640, 785, 0x40C040},
                                    {"notification", client_->frame_of(note), 1130, 90, 0xFFC040},
                                    {"menu", menu, 510, 520, 0x40C0FF},
                                    {"app", None, 100, 200, dimmed(0xC080FF, kAlpha)},
                                    {"other", None, ox, oy, dimmed(0xFFFFFF, kAlpha)}};
    auto screen_shows = [&]() -> ::testing::AssertionResult {
      const bool shown_so = testing::wait_until(d, [&] {
        keep_loop_going();
        return std::all_of(points.begin(), points.end(), [&](const Point& p) {
          return near(screen_pixel(p.x, p.y), p.colour, 6) && (p.top_level == None || place(p.top_level) > place(self));
        });
      });
      if (shown_so) return ::testing::AssertionSuccess();
      auto failure = ::testing::AssertionFailure();
      for (const Point& p : points) {
        failure << fmt::format("{}: {:06x} (expected {:06x}) at {} (overlay at {}); ", p.what, screen_pixel(p.x, p.y),
                               p.colour, p.top_level == None ? -1 : place(p.top_level), place(self));
      }
      return failure;
    };
    EXPECT_TRUE(screen_shows()) << "mapped after the overlay";

    // Raised over the notification by the manager: dimmed, the notification
    // in front of it again.
    for (Window w : {other, app}) {
      client_->activate(w);
      EXPECT_TRUE(screen_shows()) << "after " << client_->wm_class(w)->second << " was raised";
    }

    XDestroyWindow(d, menu);
    for (Window w : {note, dock, other, app}) client_->destroy_window(w);
  }
}

// A dock the manager will not raise (it keeps the focused fullscreen window
// above its docks) is asked once, not at every ordering of the overlay
// while the same window stands in its way.
TEST_F(OverlayTest, ADockTheManagerKeepsBelowIsAskedToRiseOnce) {
  Display* d = client_->display();
  auto full_description = window_description("Full", 1001, 0, 0, 0xC080FF);
  full_description.fullscreen = true;
  const Window full = client_->make_window(full_description);
  auto dock_description = window_description("Panel", 1002, 0, 770, 0x40C040);
  dock_description.width = 1280;
  dock_description.height = 30;
  dock_description.type = "_NET_WM_WINDOW_TYPE_DOCK";
  const Window dock = client_->make_window(dock_description);
  client_->activate(full);
  ASSERT_TRUE(testing::wait_until(d, [&] { return place(client_->frame_of(dock)) < place(client_->frame_of(full)); }))
      << "the manager keeps the dock below the fullscreen window";
  // The restack requests reach whoever follows the root's structure.
  XSelectInput(d, client_->root(), PropertyChangeMask | SubstructureNotifyMask);
  auto overlay = overlay::create_overlay(desktop_->overlay_windows(), "overlay-1-a", {0, 0, 1280, 800});
  ASSERT_TRUE(overlay);
  NativeWindow& shown = *overlay->native;
  overlay::tint(shown, {0, 0, 0});
  shown.set_alpha(0.5);
  // The requests the server has delivered, for the dock.
  auto asked = [&] {
    desktop_->sync();
    XSync(d, False);
    int count = 0;
    XEvent event;
    while (XPending(d) > 0) {
      XNextEvent(d, &event);
      if (event.type == ClientMessage && event.xclient.message_type == client_->atom("_NET_RESTACK_WINDOW") &&
          event.xclient.window == dock) {
        ++count;
      }
    }
    return count;
  };
  (void)asked();  // built: put on screen once and taken off again
  for (int i = 0; i < 4; ++i) {
    shown.order_front_regardless();
    keep_loop_going();
  }
  EXPECT_EQ(asked(), 1);
  EXPECT_LT(place(client_->frame_of(dock)), place(client_->frame_of(full)));
  XSelectInput(d, client_->root(), PropertyChangeMask);
  client_->destroy_window(dock);
  client_->destroy_window(full);
}

// A desktop whose window manager the test plays itself: it names its check
// window, frames and lists its clients when and as the test says.
class OverlayOwnManagerTest : public OverlayTest {
 protected:
  std::optional<testing::XServer::Options> own_server() const override {
    return testing::XServer::Options{.window_manager = false};
  }

  void SetUp() override {
    OverlayTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Display* d = client_->display();
    check_ =
        XCreateWindow(d, client_->root(), -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, 0, nullptr);
    set_windows(check_, "_NET_SUPPORTING_WM_CHECK", {check_});
    set_windows(client_->root(), "_NET_SUPPORTING_WM_CHECK", {check_});
    XSync(d, False);
  }

  void set_windows(Window w, const char* property, const std::vector<Window>& windows) {
    std::vector<unsigned long> values(windows.begin(), windows.end());
    XChangeProperty(client_->display(), w, client_->atom(property), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
  }

  void set_type(Window w, const char* type) {
    const unsigned long value = client_->atom(type);
    XChangeProperty(client_->display(), w, client_->atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
  }

  // A window of the root, of a colour, mapped on top; `inside`: a client
  // window inside it (its frame), filling it.
  Window make_top_level(int x, int y, int width, int height, unsigned long colour, Window* inside = nullptr) {
    Display* d = client_->display();
    XSetWindowAttributes attributes{};
    attributes.background_pixel = colour;
    const Window w =
        XCreateWindow(d, client_->root(), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &attributes);
    if (inside != nullptr) {
      *inside = XCreateWindow(d, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                              CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &attributes);
      XMapWindow(d, *inside);
    }
    XMapRaised(d, w);
    XSync(d, False);
    return w;
  }

  Window check_ = None;
};

// A dock whose manager maps its frame before it lists the dock, and one
// that says it is a dock only once mapped: each is dimmed while it counts as
// an application window, and shows bright in front of the overlay as soon as
// it is known as a dock, without another change of the stacking.
TEST_F(OverlayOwnManagerTest, ADockKnownOnlyAfterItsMapIsBroughtInFrontOfTheOverlay) {
  constexpr double kAlpha = 0.5;
  Display* d = client_->display();
  // An application window the manager lists (it is its own frame).
  const Window app = make_top_level(100, 100, 400, 300, 0xC080FF);
  set_windows(client_->root(), "_NET_CLIENT_LIST", {app});
  set_windows(client_->root(), "_NET_CLIENT_LIST_STACKING", {app});
  XSync(d, False);
  auto overlay = overlay::create_overlay(desktop_->overlay_windows(), "overlay-1-a", {0, 0, 1280, 800});
  ASSERT_TRUE(overlay);
  NativeWindow& shown = *overlay->native;
  overlay::tint(shown, {0, 0, 0});
  shown.set_alpha(kAlpha);
  shown.order_front_regardless();
  const Window self = static_cast<Window>(shown.window_number());

  struct Case {
    const char* name;
    bool framed;  // in a frame the manager lists later; else typed later
  };
  for (const Case& c : std::vector<Case>{{"listed after its frame was mapped", true}, {"typed once mapped", false}}) {
    SCOPED_TRACE(c.name);
    Window client = None;
    const Window top = make_top_level(0, 770, 1280, 30, 0x40C040, c.framed ? &client : nullptr);
    if (c.framed) {
      set_type(client, "_NET_WM_WINDOW_TYPE_DOCK");
    } else {
      client = top;
      set_windows(client_->root(), "_NET_CLIENT_LIST", {app, client});
      set_windows(client_->root(), "_NET_CLIENT_LIST_STACKING", {app, client});
    }
    XSync(d, False);
    auto shows = [&](std::uint32_t colour) {
      return testing::wait_until(d, [&] {
        keep_loop_going();
        return near(screen_pixel(640, 785), colour, 6) && near(screen_pixel(300, 250), dimmed(0xC080FF, kAlpha), 6);
      });
    };
    EXPECT_TRUE(shows(dimmed(0x40C040, kAlpha))) << "an application window yet: " << std::hex << screen_pixel(640, 785);

    if (c.framed) {
      // The stacking list first, then the client list, as managers write them.
      set_windows(client_->root(), "_NET_CLIENT_LIST_STACKING", {app, client});
      set_windows(client_->root(), "_NET_CLIENT_LIST", {app, client});
    } else {
      set_type(client, "_NET_WM_WINDOW_TYPE_DOCK");
    }
    XSync(d, False);
    EXPECT_TRUE(shows(0x40C040)) << "known as a dock: " << std::hex << screen_pixel(640, 785);
    EXPECT_GT(place(top), place(self));

    set_windows(client_->root(), "_NET_CLIENT_LIST", {app});
    set_windows(client_->root(), "_NET_CLIENT_LIST_STACKING", {app});
    XDestroyWindow(d, top);
    XSync(d, False);
  }
  XDestroyWindow(d, app);
  XSync(d, False);
}

// The placement's view of the root's children, read while the manager
// reparents a window it knew as one of them: the window is seen in its
// frame, as the dock it is, and its facts name the frame (read as a child of
// the root once its reparenting was known, they would stay wrong).
TEST_F(OverlayOwnManagerTest, AWindowReparentedWhileTheViewIsReadIsSeenInItsFrame) {
  Display* d = client_->display();
  auto opened = Connection::open(server_->display());
  ASSERT_TRUE(opened) << opened.error();
  const Connection& c = **opened;
  (*opened)->track_root();
  XSetWindowAttributes attributes{};
  attributes.background_pixel = 0x40C040;
  const Window dock = XCreateWindow(d, client_->root(), 0, 770, 1280, 30, 0, CopyFromParent, InputOutput,
                                    CopyFromParent, CWBackPixel, &attributes);
  set_type(dock, "_NET_WM_WINDOW_TYPE_DOCK");
  XSync(d, False);
  XSync(c.display(), False);
  c.discard_queued_events();
  const auto before = root_children(c);
  ASSERT_NE(std::find(before.begin(), before.end(), dock), before.end());

  // The manager frames and lists it; the view is read before anyone took in
  // those events.
  const Window frame = XCreateWindow(d, client_->root(), 0, 770, 1280, 30, 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWBackPixel, &attributes);
  XReparentWindow(d, dock, frame, 0, 0);
  XMapWindow(d, dock);
  XMapWindow(d, frame);
  set_windows(client_->root(), "_NET_CLIENT_LIST_STACKING", {dock});
  XSync(d, False);
  const std::vector<StackEntry> view = stack_view(c, {});
  EXPECT_TRUE(std::none_of(view.begin(), view.end(), [&](const StackEntry& e) { return e.window == dock; }));
  auto in_frame = std::find_if(view.begin(), view.end(), [&](const StackEntry& e) { return e.window == frame; });
  ASSERT_NE(in_frame, view.end());
  EXPECT_EQ(in_frame->client, dock);
  EXPECT_EQ(in_frame->role, StackRole::Front);
  const WindowFacts* facts = current_facts(c, dock, false);
  ASSERT_NE(facts, nullptr);
  EXPECT_EQ(facts->frame, frame);
  XDestroyWindow(d, frame);
  XSync(d, False);
}

// The place in front, on its own.
TEST(FrontPlace, AboveTheTopApplicationWindowBelowTheFrontLayers) {
  using R = StackRole;
  struct Case {
    const char* name;
    std::vector<StackRole> roles;  // of windows 1, 2, 3...; the overlay is 9
    FrontPlace expected;
  };
  const std::vector<Case> cases{
      {"above the top window", {R::Normal, R::Normal, R::Front, R::Overlay}, {2, false, false}},
      {"in place", {R::Normal, R::Normal, R::Overlay, R::Front}, {2, false, true}},
      {"a front window between", {R::Normal, R::Front, R::Overlay}, {1, false, false}},
      {"an unmapped window above", {R::Normal, R::Overlay, R::Unmapped}, {1, false, true}},
      {"only front windows", {R::Overlay, R::Unmapped, R::Front}, {3, true, true}},
      {"nothing else", {R::Unmapped, R::Overlay}, {None, false, true}},
      {"not among the children", {R::Normal}, {1, false, false}},
  };
  for (const auto& c : cases) {
    std::vector<Window> children;
    for (std::size_t i = 0; i < c.roles.size(); ++i) children.push_back(c.roles[i] == R::Overlay ? 9 : i + 1);
    const FrontPlace got = front_place(children, c.roles, 9);
    EXPECT_EQ(got.sibling, c.expected.sibling) << c.name;
    EXPECT_EQ(got.below, c.expected.below) << c.name;
    EXPECT_EQ(got.in_place, c.expected.in_place) << c.name;
  }
}

// A desktop whose compositing manager comes and goes.
class OverlayCompositorTest : public OverlayTest {
 protected:
  std::optional<testing::XServer::Options> own_server() const override {
    return testing::XServer::Options{.compositor = compositor_at_start()};
  }
  virtual bool compositor_at_start() const { return true; }

  // Runs the watches until the screen shows `colour` at the point.
  bool shows(int x, int y, std::uint32_t colour, int tolerance = 6) {
    const auto deadline = std::chrono::steady_clock::now() + testing::kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      pump_watch(20ms);
      if (near(screen_pixel(x, y), colour, tolerance)) return true;
    }
    return false;
  }

  // An overlay at 0.5 below the bright window; the dimmed window's centre.
  void dim_all_but(Window bright, std::unique_ptr<OverlayWindow>& overlay) {
    overlay = build();
    ASSERT_TRUE(overlay);
    NativeWindow& native = *overlay->native();
    native.set_ignores_mouse_events(true);
    native.set_background_color(WindowColor::srgb(0, 0, 0));
    native.set_alpha(0.5);
    native.order_window(WindowOrderingMode::Below, static_cast<std::int64_t>(bright));
  }
};

TEST_F(OverlayCompositorTest, OffScreenWhileTheCompositorIsGoneAndBackWhenItReturns) {
  tessmar::testing::LogCapture capture;
  const Window bright = client_->make_window(window_description("Bright", 1001, 60, 60, 0xFFFFFF));
  const Window dim = client_->make_window(window_description("Dim", 1002, 460, 200, 0xC080FF));
  client_->activate(bright);
  std::unique_ptr<OverlayWindow> overlay;
  dim_all_but(bright, overlay);
  const auto [dx, dy] = centre(dim);
  const auto [bx, by] = centre(bright);
  ASSERT_TRUE(shows(dx, dy, dimmed(0xC080FF, 0.5))) << std::hex << screen_pixel(dx, dy);

  // Gone: no black, no dimming; the windows show as they are.
  own_server_->stop_compositor();
  EXPECT_TRUE(shows(dx, dy, 0xC080FF, 2)) << std::hex << screen_pixel(dx, dy);
  EXPECT_TRUE(shows(bx, by, 0xFFFFFF, 2)) << std::hex << screen_pixel(bx, by);
  EXPECT_EQ(capture.count("compositing manager went away"), 1u);

  // Back: dimmed again where the overlay was put.
  ASSERT_TRUE(own_server_->start_compositor());
  EXPECT_TRUE(shows(dx, dy, dimmed(0xC080FF, 0.5))) << std::hex << screen_pixel(dx, dy);
  EXPECT_TRUE(shows(bx, by, 0xFFFFFF, 2)) << std::hex << screen_pixel(bx, by);
  EXPECT_EQ(capture.count("compositing manager went away"), 1u);
}

class OverlayLateCompositorTest : public OverlayCompositorTest {
 protected:
  bool compositor_at_start() const override { return false; }
};

TEST_F(OverlayLateCompositorTest, DimsOnceACompositorStarts) {
  tessmar::testing::LogCapture capture;
  const Window bright = client_->make_window(window_description("Bright", 1001, 60, 60, 0xFFFFFF));
  const Window dim = client_->make_window(window_description("Dim", 1002, 460, 200, 0xC080FF));
  client_->activate(bright);
  std::unique_ptr<OverlayWindow> overlay;
  dim_all_but(bright, overlay);
  auto second = build();  // warned once only
  ASSERT_TRUE(second);
  const auto [dx, dy] = centre(dim);
  EXPECT_TRUE(shows(dx, dy, 0xC080FF, 2)) << std::hex << screen_pixel(dx, dy);
  EXPECT_EQ(capture.count("no compositing manager is running"), 1u);

  ASSERT_TRUE(own_server_->start_compositor());
  EXPECT_TRUE(shows(dx, dy, dimmed(0xC080FF, 0.5))) << std::hex << screen_pixel(dx, dy);
  const auto [bx, by] = centre(bright);
  EXPECT_TRUE(shows(bx, by, 0xFFFFFF, 2)) << std::hex << screen_pixel(bx, by);
}

}  // namespace
}  // namespace tessmar::platform::x11
