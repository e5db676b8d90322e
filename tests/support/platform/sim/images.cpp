/*
 * Makes images as small descriptions of kind, color and source, and draws their pixels only when
 * PNG data is asked for. Availability switches in the shared State decide whether an icon, the
 * symbol or the encoding fails.
 */
#include "support/platform/sim/images.hpp"

#include <functional>

namespace tessmar::platform::sim {

Picture picture_of(const SimImage& image) {
  constexpr std::uint32_t kSize = 16;
  Picture p(kSize, kSize);
  for (std::uint32_t y = 0; y < kSize; ++y)
    for (std::uint32_t x = 0; x < kSize; ++x) {
      // Doubling puts the center between pixels 7 and 8 without fractions: x = 0 gives -15, 7
      // gives -1, 8 gives 1 and 15 gives 15.
      const int dx = static_cast<int>(x) * 2 - 15;
      const int dy = static_cast<int>(y) * 2 - 15;
      const int r2 = dx * dx + dy * dy;
      bool ink = false;
      switch (image.kind) {
        case SimImage::Kind::AppIcon:  // a rounded square
          // Clears just the four corner pixels.
          ink = !((x == 0 || x == kSize - 1) && (y == 0 || y == kSize - 1));
          break;
        case SimImage::Kind::FileIcon:  // a page
          ink = x >= 3 && x <= 12 && y >= 1 && y <= 14;
          break;
        case SimImage::Kind::Symbol:  // a ring
          // In doubled units the radii are 14 and 6, so the ring spans 3 to 7 pixels from the
          // center.
          ink = r2 <= 196 && r2 >= 36;
          break;
      }
      auto* px = p.at(x, y);
      px[0] = image.color[0];
      px[1] = image.color[1];
      px[2] = image.color[2];
      px[3] = ink ? 255 : 0;
    }
  return p;
}

std::optional<Image> SimImages::file_icon(const std::string& path) {
  std::lock_guard lock(state_->m);
  if (!state_->file_icons_available) return std::nullopt;
  // The color comes from the path's hash, so a path keeps its color within a run.
  const auto h = std::hash<std::string>{}(path);
  const Rgb color{static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8), static_cast<std::uint8_t>(h >> 16)};
  return Image(std::make_shared<SimImage>(SimImage::Kind::FileIcon, color, path));
}

std::optional<Image> SimImages::system_symbol(std::string_view name) {
  std::lock_guard lock(state_->m);
  if (!state_->symbol_available || name != kFallbackSymbolName) return std::nullopt;
  return Image(std::make_shared<SimImage>(SimImage::Kind::Symbol, Rgb{128, 128, 128}, std::string(name)));
}

std::optional<std::vector<std::uint8_t>> SimImages::png_data(const Image& image) {
  {
    // The lock covers only the switch; drawing and encoding run without it, on the image's const
    // fields.
    std::lock_guard lock(state_->m);
    if (state_->png_encoding_fails) return std::nullopt;
  }
  const auto* sim = dynamic_cast<const SimImage*>(image.handle());
  if (!sim) return std::nullopt;
  auto bytes = encode_png(picture_of(*sim));
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

}  // namespace tessmar::platform::sim
