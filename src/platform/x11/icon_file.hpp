#pragma once
// An icon file (PNG, SVG, XPM, whatever image loaders GdkPixbuf has) as the
// backend's image, drawn to fit a square of `side` pixels: a drawing at that
// size, a picture scaled with its proportions kept.

#include <filesystem>
#include <optional>

#include "platform/image.hpp"

namespace tessmar::platform::x11 {

// Nothing when the file cannot be read or is no image.
std::optional<Image> load_icon_file(const std::filesystem::path& path, int side);

}  // namespace tessmar::platform::x11
