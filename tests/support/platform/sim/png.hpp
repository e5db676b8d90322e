#pragma once
// RGBA pictures and their PNG form (libpng), for the simulation's icons and
// its scene rendering.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "result.hpp"

namespace tessmar::platform::sim {

using Rgb = std::array<std::uint8_t, 3>;

// Pixels row by row, four bytes each (red, green, blue, alpha).
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;

  Picture() = default;
  Picture(std::uint32_t w, std::uint32_t h) : width(w), height(h), rgba(std::size_t{w} * h * 4, 0) {}

  std::uint8_t* at(std::uint32_t x, std::uint32_t y) { return &rgba[(std::size_t{y} * width + x) * 4]; }
  const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const { return &rgba[(std::size_t{y} * width + x) * 4]; }
  Rgb rgb(std::uint32_t x, std::uint32_t y) const {
    const auto* p = at(x, y);
    return {p[0], p[1], p[2]};
  }
};

// The picture as a complete PNG file (8-bit RGBA).
Result<std::vector<std::uint8_t>> encode_png(const Picture& picture);
// Writes the PNG file; the error names the path.
Result<void> write_png(const Picture& picture, const std::string& path);
// Reads a PNG file into RGBA (any colour type libpng can expand).
Result<Picture> read_png(const std::string& path);
Result<Picture> decode_png(const std::vector<std::uint8_t>& bytes);

}  // namespace tessmar::platform::sim
