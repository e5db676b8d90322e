#pragma once
// The simulated images: a small generated picture per application icon, per
// file icon and for the "gearshape" symbol, encoded with libpng.

#include <memory>

#include "platform/images.hpp"
#include "support/platform/sim/png.hpp"
#include "support/platform/sim/state.hpp"

namespace tessmar::platform::sim {

// What a simulated image shows.
class SimImage final : public Image::Handle {
 public:
  enum class Kind { AppIcon, FileIcon, Symbol };
  SimImage(Kind kind, Rgb color, std::string source) : kind(kind), color(color), source(std::move(source)) {}

  const Kind kind;
  const Rgb color;
  const std::string source;  // the app's pid, the file path or the symbol name
};

// The 16 x 16 picture of an image.
Picture picture_of(const SimImage& image);

class SimImages final : public Images {
 public:
  explicit SimImages(std::shared_ptr<State> state) : state_(std::move(state)) {}

  // Any path has an icon unless file icons are made unavailable.
  std::optional<Image> file_icon(const std::string& path) override;
  // Only "gearshape" exists, and only while the symbol is available.
  std::optional<Image> system_symbol(std::string_view name) override;
  // Fails for images of other backends and while encoding is made to fail.
  std::optional<std::vector<std::uint8_t>> png_data(const Image& image) override;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tessmar::platform::sim
