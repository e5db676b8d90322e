#pragma once
// Test support: the files an installed application leaves in a data folder
// (its desktop entry, its icon in the icon theme), written into a folder of
// the test's own. Header only.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/x11/argb_image.hpp"

namespace tessmar::platform::x11::testing {

// Writes the bytes to the file, making its folders.
inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A PNG file of `side` × `side` pixels of one colour (0xAARRGGBB).
inline std::string solid_png(int side, std::uint32_t argb) {
  ArgbImage image(side, side, std::vector<std::uint32_t>(static_cast<std::size_t>(side) * side, argb));
  auto png = encode_png(image);
  return png ? std::string(png->begin(), png->end()) : std::string();
}

// "<data>/applications/<id>" with an application entry naming `icon`, and
// `extra` lines after it.
inline void write_app_entry(const std::filesystem::path& data, std::string_view id, std::string_view icon,
                            std::string_view extra = "") {
  write_file(data / "applications" / std::string(id), "[Desktop Entry]\nType=Application\nName=" + std::string(id) +
                                                          "\nExec=true\nIcon=" + std::string(icon) + "\n" +
                                                          std::string(extra));
}

// "<data>/icons/hicolor/<side>x<side>/apps/<name>.png" of one colour.
inline void write_theme_icon(const std::filesystem::path& data, std::string_view name, int side, std::uint32_t argb) {
  const std::string size = std::to_string(side) + "x" + std::to_string(side);
  write_file(data / "icons" / "hicolor" / size / "apps" / (std::string(name) + ".png"), solid_png(side, argb));
}

}  // namespace tessmar::platform::x11::testing
