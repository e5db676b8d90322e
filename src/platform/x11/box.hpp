#pragma once
// A rectangle of the screen in the root window's pixels: a window's frame
// (borders included), an overlay's display, a patch.

#include <algorithm>
#include <cstdint>

namespace tessmar::platform::x11 {

struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool empty() const { return width <= 0 || height <= 0; }
  std::int64_t area() const { return empty() ? 0 : static_cast<std::int64_t>(width) * height; }
  bool same_size(const Box& o) const { return width == o.width && height == o.height; }
  bool operator==(const Box&) const = default;
};

// The part both boxes cover (empty when they do not meet).
inline Box intersection(const Box& a, const Box& b) {
  const int x = std::max(a.x, b.x);
  const int y = std::max(a.y, b.y);
  const int right = std::min(a.x + a.width, b.x + b.width);
  const int bottom = std::min(a.y + a.height, b.y + b.height);
  return {x, y, std::max(0, right - x), std::max(0, bottom - y)};
}

}  // namespace tessmar::platform::x11
