/*
 * Handles icons as 32-bit ARGB pixels: picks one from a packed property value, writes pixels out
 * as PNG, and draws a gear by testing each pixel's distance and angle from the centre. ArgbImage
 * is the common form the three functions share.
 */
#include "platform/x11/argb_image.hpp"

#include <png.h>

#include <cmath>
#include <numbers>
#include <optional>

namespace tessmar::platform::x11 {

// With a limit of 256, sides 16, 48 and 512 give 48; sides 512 and 1024 alone give 512. Only
// offsets are kept while scanning, so just the chosen icon is copied.
std::optional<Image> pick_icon(const std::vector<std::uint32_t>& value, int max_side) {
  struct Found {
    std::size_t offset;
    std::uint32_t width;
    std::uint32_t height;
  };
  std::optional<Found> best_fit;
  std::optional<Found> smallest;
  std::size_t at = 0;
  while (at + 2 <= value.size()) {
    const std::uint32_t w = value[at];
    const std::uint32_t h = value[at + 1];
    // Widened to 64 bits because the product is formed before the sides are checked.
    const std::uint64_t count = static_cast<std::uint64_t>(w) * h;
    // The loop condition keeps the subtraction from wrapping. A bad header ends the scan, as the
    // next header's place depends on it; icons found earlier still count.
    if (w == 0 || h == 0 || w > 4096 || h > 4096 || count > value.size() - at - 2) break;
    const Found found{at + 2, w, h};
    if (w <= static_cast<std::uint32_t>(max_side) && h <= static_cast<std::uint32_t>(max_side) &&
        (!best_fit || static_cast<std::uint64_t>(best_fit->width) * best_fit->height < count)) {
      best_fit = found;
    }
    if (!smallest || static_cast<std::uint64_t>(smallest->width) * smallest->height > count) smallest = found;
    at += 2 + count;
  }
  const std::optional<Found>& chosen = best_fit ? best_fit : smallest;
  if (!chosen) return std::nullopt;
  const auto begin = value.begin() + static_cast<std::ptrdiff_t>(chosen->offset);
  std::vector<std::uint32_t> pixels(begin, begin + static_cast<std::ptrdiff_t>(chosen->width) * chosen->height);
  return Image(std::make_shared<const ArgbImage>(static_cast<int>(chosen->width), static_cast<int>(chosen->height),
                                                 std::move(pixels)));
}

std::optional<std::vector<std::uint8_t>> encode_png(const ArgbImage& image) {
  // The encoder reads width × height pixels, so the buffer must match exactly.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
    return std::nullopt;
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(image.pixels.size() * 4);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::uint32_t p = image.pixels[i];
    // 0x80FF2010 becomes the bytes FF 20 10 80, whatever the machine's byte order.
    rgba[i * 4 + 0] = static_cast<std::uint8_t>(p >> 16);
    rgba[i * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
    rgba[i * 4 + 2] = static_cast<std::uint8_t>(p);
    rgba[i * 4 + 3] = static_cast<std::uint8_t>(p >> 24);
  }
  png_alloc_size_t size = 0;
  // With no buffer, this call only reports the size needed.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr) || size == 0) {
    png_image_free(&png);
    return std::nullopt;
  }
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, rgba.data(), 0, nullptr)) {
    png_image_free(&png);
    return std::nullopt;
  }
  // The second call sets size to the bytes actually written.
  out.resize(size);
  return out;
}

ArgbImage gear_symbol(int side) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
  // For side 64 the centre is 31.5, between the middle pixels, which keeps the shape centred.
  const double c = (side - 1) / 2.0;
  const double outer = side * 0.46;
  const double body = side * 0.36;
  const double hole = side * 0.15;
  constexpr int kTeeth = 8;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const double dx = x - c;
      const double dy = y - c;
      const double r = std::hypot(dx, dy);
      // atan2 may be negative; adding pi below keeps the remainder within 0 to 45 degrees, and the
      // first 22.5 form the tooth.
      const double angle = std::atan2(dy, dx);
      // A tooth wherever the angle lies in the first half of its sector.
      const double sector =
          std::fmod(angle + std::numbers::pi + std::numbers::pi / kTeeth, 2 * std::numbers::pi / kTeeth);
      const bool tooth = sector < std::numbers::pi / kTeeth;
      const double edge = tooth ? outer : body;
      if (r <= edge && r >= hole)
        pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(side) + static_cast<std::size_t>(x)] =
            0xFF595959u;
    }
  }
  return ArgbImage(side, side, std::move(pixels));
}

}  // namespace tessmar::platform::x11
