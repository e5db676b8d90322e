#pragma once
// The backend's image: straight (not premultiplied) 32-bit ARGB pixels, row
// by row, as _NET_WM_ICON holds them.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/image.hpp"

namespace tessmar::platform::x11 {

struct ArgbImage final : Image::Handle {
  ArgbImage(int width, int height, std::vector<std::uint32_t> pixels)
      : width(width), height(height), pixels(std::move(pixels)) {}
  int width;
  int height;
  std::vector<std::uint32_t> pixels;  // width × height values 0xAARRGGBB
};

// The largest icon of a _NET_WM_ICON value (width, height, pixels, repeated)
// that is at most `max_side` on each side, else the smallest one; nothing when
// the value holds no complete icon.
std::optional<Image> pick_icon(const std::vector<std::uint32_t>& value, int max_side = 256);

// A complete PNG file of the pixels (8-bit RGBA); nothing when the size is
// invalid or the encoder fails.
std::optional<std::vector<std::uint8_t>> encode_png(const ArgbImage& image);

// A gear symbol, dark grey on transparent, `side` pixels square.
ArgbImage gear_symbol(int side = 64);

}  // namespace tessmar::platform::x11
