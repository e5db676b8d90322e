#pragma once
// Images that are not an application's own icon, and their PNG encoding.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image.hpp"

namespace tessmar::platform {

// The symbol the program falls back to when an application has no icon.
inline constexpr std::string_view kFallbackSymbolName = "gearshape";

class Images {
 public:
  virtual ~Images() = default;

  // The icon the file manager shows for a file path; nothing when there is none.
  virtual std::optional<Image> file_icon(const std::string& path) = 0;

  // A system symbol image at its default size, weight and colour; nothing
  // when the system has no symbol of that name.
  virtual std::optional<Image> system_symbol(std::string_view name) = 0;

  // The image as a complete PNG file; nothing when it cannot be encoded.
  virtual std::optional<std::vector<std::uint8_t>> png_data(const Image& image) = 0;
};

}  // namespace tessmar::platform
