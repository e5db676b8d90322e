#include "platform/x11/icon_theme.hpp"

#include <array>
#include <charconv>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

namespace tessmar::platform::x11 {
namespace {

constexpr std::array<std::string_view, 3> kExtensions{".png", ".svg", ".xpm"};

bool is_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// The entries of a folder; none when it cannot be read (never throws).
std::vector<std::filesystem::path> entries_of(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  for (const std::filesystem::directory_iterator end; !error && it != end; it.increment(error))
    out.push_back(it->path());
  return out;
}

// The pixel size of a hicolor size folder ("48x48", "32x32@2"), the wanted
// side for "scalable"; nothing for the others ("symbolic").
std::optional<int> folder_side(std::string_view folder, int wanted) {
  if (folder == "scalable") return wanted;
  int side = 0;
  auto [end, error] = std::from_chars(folder.data(), folder.data() + folder.size(), side);
  if (error != std::errc() || side <= 0 || end == folder.data() + folder.size() || *end != 'x') return std::nullopt;
  int scale = 1;
  if (const auto at = folder.find('@'); at != std::string_view::npos) {
    auto [scale_end, scale_error] = std::from_chars(folder.data() + at + 1, folder.data() + folder.size(), scale);
    if (scale_error != std::errc() || scale <= 0 || scale_end != folder.data() + folder.size()) return std::nullopt;
  }
  return side * scale;
}

// How far a size is from the wanted one: the smallest one at least as large
// comes first (scaled down, an icon stays sharp), then the largest smaller one.
int distance(int side, int wanted) { return side >= wanted ? side - wanted : (1 << 20) + (wanted - side); }

// The icon's file in a folder of one size and context, in the order of the extensions.
std::optional<std::filesystem::path> in_folder(const std::filesystem::path& folder, std::string_view name) {
  for (std::string_view ext : kExtensions) {
    auto path = folder / (std::string(name) + std::string(ext));
    if (is_file(path)) return path;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> in_hicolor(std::string_view name,
                                                const std::vector<std::filesystem::path>& data_dirs, int side) {
  std::optional<std::tuple<int, std::size_t, std::filesystem::path>> best;
  for (std::size_t d = 0; d < data_dirs.size(); ++d) {
    for (const auto& size_dir : entries_of(data_dirs[d] / "icons" / "hicolor")) {
      const auto folder_size = folder_side(size_dir.filename().string(), side);
      if (!folder_size) continue;
      for (const auto& context : entries_of(size_dir)) {
        auto file = in_folder(context, name);
        if (!file) continue;
        std::tuple<int, std::size_t, std::filesystem::path> found{distance(*folder_size, side), d, std::move(*file)};
        if (!best || found < *best) best = std::move(found);
      }
    }
  }
  if (!best) return std::nullopt;
  return std::get<2>(*best);
}

}  // namespace

std::optional<std::filesystem::path> find_icon_file(std::string_view icon,
                                                    const std::vector<std::filesystem::path>& data_dirs, int side) {
  if (icon.empty()) return std::nullopt;
  const std::filesystem::path as_path(icon);
  if (as_path.is_absolute()) return is_file(as_path) ? std::optional(as_path) : std::nullopt;
  if (icon.find('/') != std::string_view::npos) return std::nullopt;
  std::string_view name = icon;
  for (std::string_view ext : kExtensions)
    if (name.size() > ext.size() && name.ends_with(ext)) name.remove_suffix(ext.size());
  if (auto file = in_hicolor(name, data_dirs, side)) return file;
  for (const auto& dir : data_dirs)
    if (auto file = in_folder(dir / "pixmaps", name)) return file;
  return std::nullopt;
}

}  // namespace tessmar::platform::x11
