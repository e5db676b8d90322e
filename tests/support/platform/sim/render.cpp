/*
 * Paints the scene into a picture whose origin is the top-left corner of the displays' union.
 * render_scene sizes the picture, fills in the areas outside and inside the displays, then walks
 * the z-order from its back end so that later drawing covers earlier drawing. Canvas converts
 * points to clipped pixels for the drawing helpers, so these work in points throughout.
 */
#include "support/platform/sim/render.hpp"

#include <algorithm>
#include <cmath>

#include "support/platform/sim/palette.hpp"

namespace tessmar::platform::sim {

namespace {

// Draws into a borrowed picture; min_x and min_y are the point that lands on pixel (0, 0).
struct Canvas {
  Picture& p;
  double min_x, min_y, scale;

  // Pixel span of a rectangle in points, clipped to the picture.
  void span(const Rect& r, std::int64_t& x0, std::int64_t& y0, std::int64_t& x1, std::int64_t& y1) const {
    // Edges are rounded, not sizes, so rectangles that share an edge in points share it in pixels,
    // with no gap or overlap. The end is exclusive, and a rectangle wholly outside collapses to an
    // empty span.
    x0 = std::clamp<std::int64_t>(std::llround((r.x - min_x) * scale), 0, p.width);
    y0 = std::clamp<std::int64_t>(std::llround((r.y - min_y) * scale), 0, p.height);
    x1 = std::clamp<std::int64_t>(std::llround((r.x + r.width - min_x) * scale), 0, p.width);
    y1 = std::clamp<std::int64_t>(std::llround((r.y + r.height - min_y) * scale), 0, p.height);
  }

  void fill(const Rect& r, Rgb c) {
    std::int64_t x0, y0, x1, y1;
    span(r, x0, y0, x1, y1);
    for (auto y = y0; y < y1; ++y)
      for (auto x = x0; x < x1; ++x) {
        auto* px = p.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
        px[0] = c[0];
        px[1] = c[1];
        px[2] = c[2];
        px[3] = 255;
      }
  }

  void blend(const Rect& r, Rgb c, double a) {
    std::int64_t x0, y0, x1, y1;
    span(r, x0, y0, x1, y1);
    for (auto y = y0; y < y1; ++y)
      for (auto x = x0; x < x1; ++x) {
        auto* px = p.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
        // At a = 0.5, black over 230 gives 115. The pixel's alpha byte stays as fill() left it.
        for (int i = 0; i < 3; ++i) px[i] = static_cast<std::uint8_t>(std::lround(c[i] * a + px[i] * (1.0 - a)));
      }
  }
};

Rgb darker(Rgb c) {
  return {static_cast<std::uint8_t>(c[0] * 0.6), static_cast<std::uint8_t>(c[1] * 0.6),
          static_cast<std::uint8_t>(c[2] * 0.6)};
}

void draw_window(Canvas& canvas, const Rect& b, Rgb color) {
  // The caps keep the inner area positive in small windows. A 150 x 150 window gets border 2 and
  // title 22, so 146 x 126 inside; a height of 20 gives title 4, leaving 14.
  const double border = std::min({2.0, b.width / 4, b.height / 4});
  const double title = std::min(22.0, b.height / 5);
  canvas.fill(b, darker(color));
  canvas.fill(Rect{b.x + border, b.y + title, b.width - 2 * border, b.height - title - border}, color);
}

std::uint8_t channel(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

}  // namespace

Result<Picture> render_scene(const State& s, double scale) {
  const auto frames = s.display_frames();
  if (frames.empty()) return fail("no display to render");
  // Written as a negation so that NaN is refused too.
  if (!(scale > 0)) return fail("the render scale must be positive");
  double min_x = frames[0].x, min_y = frames[0].y;
  double max_x = frames[0].x + frames[0].width, max_y = frames[0].y + frames[0].height;
  for (const auto& f : frames) {
    min_x = std::min(min_x, f.x);
    min_y = std::min(min_y, f.y);
    max_x = std::max(max_x, f.x + f.width);
    max_y = std::max(max_y, f.y + f.height);
  }
  // Rounded up so that a fractional last pixel is kept; 600 x 300 points at scale 2 give 1200 x
  // 600.
  const auto width = static_cast<std::uint32_t>(std::ceil((max_x - min_x) * scale));
  const auto height = static_cast<std::uint32_t>(std::ceil((max_y - min_y) * scale));
  if (width == 0 || height == 0) return fail("the displays have no area");

  Picture picture(width, height);
  Canvas canvas{picture, min_x, min_y, scale};
  canvas.fill(Rect{min_x, min_y, max_x - min_x, max_y - min_y}, kOutsideColor);
  for (const auto& f : frames) canvas.fill(f, kDesktopColor);

  for (auto it = s.z.rbegin(); it != s.z.rend(); ++it) {
    if (auto o = s.overlays.find(*it); o != s.overlays.end()) {
      const auto& st = o->second.state;
      if (!st.on_screen || st.destroyed || st.background.clear) continue;
      const double a = std::clamp(st.alpha * st.background.alpha, 0.0, 1.0);
      if (a <= 0) continue;
      canvas.blend(st.frame, Rgb{channel(st.background.red), channel(st.background.green), channel(st.background.blue)},
                   a);
      continue;
    }
    // Window keys have 32 bits; without this check the cast would turn 4294967307 into window 11.
    if (*it < 0 || *it > UINT32_MAX) continue;
    auto w = s.windows.find(static_cast<std::uint32_t>(*it));
    if (w == s.windows.end() || !w->second.on_screen) continue;
    const auto index = s.app_index(w->second.pid);
    draw_window(canvas, w->second.bounds, index < s.apps.size() ? app_color(index) : kUnknownAppColor);
  }
  return picture;
}

}  // namespace tessmar::platform::sim
