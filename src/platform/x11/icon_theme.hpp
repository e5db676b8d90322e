#pragma once
// The file of an application icon named in a desktop entry, looked up as the
// freedesktop icon theme standard's fallback does: the "hicolor" theme (where
// applications install their icons) in each data folder, the smallest size
// at least as large as the one wanted (else the largest), then the folders'
// pixmaps/. PNG, SVG and XPM files count;
// symbolic icons do not. An absolute path names the file itself.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tessmar::platform::x11 {

std::optional<std::filesystem::path> find_icon_file(std::string_view icon,
                                                    const std::vector<std::filesystem::path>& data_dirs, int side);

}  // namespace tessmar::platform::x11
