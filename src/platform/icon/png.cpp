/*
 * Picks an image for an application or for the fallback symbol and has Images encode it, passing
 * on none when a step fails.
 */
#include "platform/icon/png.hpp"

namespace tessmar::platform::icon {

std::optional<Png> image_to_png(Images& images, const Image& image) { return images.png_data(image); }

std::optional<Png> symbol_png(Images& images) {
  auto symbol = images.system_symbol(kFallbackSymbolName);
  if (!symbol) return std::nullopt;
  return image_to_png(images, *symbol);
}

std::optional<Png> app_to_png(Images& images, const RunningApplication& app) {
  if (app.icon) return image_to_png(images, *app.icon);
  if (!app.executable_path) return symbol_png(images);
  auto file_icon = images.file_icon(*app.executable_path);
  // An executable without a file icon gives none, not the symbol, so resolve can try its next
  // step.
  if (!file_icon) return std::nullopt;
  return image_to_png(images, *file_icon);
}

}  // namespace tessmar::platform::icon
