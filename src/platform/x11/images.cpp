/*
 * Builds the one symbol on request and picks the backend's own images out by their handle's type
 * before encoding them.
 */
#include "platform/x11/images.hpp"

#include "platform/x11/argb_image.hpp"

namespace tessmar::platform::x11 {

std::optional<Image> X11Images::file_icon(const std::string&) { return std::nullopt; }

std::optional<Image> X11Images::system_symbol(std::string_view name) {
  if (name != kFallbackSymbolName) return std::nullopt;
  return Image(std::make_shared<const ArgbImage>(gear_symbol()));
}

std::optional<std::vector<std::uint8_t>> X11Images::png_data(const Image& image) {
  // A null handle also casts to nullptr, so an empty image gives nothing as well.
  const auto* argb = dynamic_cast<const ArgbImage*>(image.handle());
  if (argb == nullptr) return std::nullopt;
  return encode_png(*argb);
}

}  // namespace tessmar::platform::x11
