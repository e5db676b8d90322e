#pragma once
// Images of applications as PNG bytes.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/desktop.hpp"

namespace tessmar::platform::icon {

using Png = std::vector<std::uint8_t>;

// The image as a complete PNG file; nothing when it cannot be encoded.
std::optional<Png> image_to_png(Images& images, const Image& image);

// The system symbol "gearshape" at its default size, weight and colour;
// nothing when the system has no such symbol.
std::optional<Png> symbol_png(Images& images);

// The application's icon; for an application without one, the file icon of
// its executable, or the "gearshape" symbol when it has no executable path.
std::optional<Png> app_to_png(Images& images, const RunningApplication& app);

}  // namespace tessmar::platform::icon
