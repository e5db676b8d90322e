#pragma once
// Images on X11: no file icons (nothing on the desktop says what a path
// looks like), a generated gear for the "gearshape" symbol, PNG encoding of
// the backend's ARGB images with libpng.

#include "platform/images.hpp"

namespace tessmar::platform::x11 {

class X11Images final : public Images {
 public:
  std::optional<Image> file_icon(const std::string& path) override;
  // "gearshape" only; nothing for every other name.
  std::optional<Image> system_symbol(std::string_view name) override;
  // Nothing for images of another backend.
  std::optional<std::vector<std::uint8_t>> png_data(const Image& image) override;
};

}  // namespace tessmar::platform::x11
