#pragma once
// The rules page's application list and icons: the names of applications
// with windows on screen, and each named application's icon as a PNG data
// URL, through the disk cache in front of the platform's renderer.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ipc/answer.hpp"
#include "platform/desktop.hpp"
#include "platform/icon/app_icons.hpp"

namespace tessmar::ipc {

// What the icon lookup needs of the platform layer's renderer and its
// in-memory cache.
class IconRenderer {
 public:
  virtual ~IconRenderer() = default;
  // An entry for every given name: PNG bytes, or none when not even the
  // fallback image could be drawn.
  virtual platform::icon::IconMap render(const std::vector<std::string>& names) = 0;
  // Primes the in-memory cache with bytes found on disk.
  virtual void remember(const std::string& name, platform::icon::Png png) = 0;
};

std::unique_ptr<IconRenderer> desktop_icon_renderer(platform::Desktop& desktop);

// "data:image/png;base64," and the bytes in standard Base64 with padding.
std::string png_data_url(const std::vector<std::uint8_t>& png);

// The answer of "list_running_apps": [{"name": ...}, ...] in the given order.
JsonValue running_apps_answer(const std::vector<std::string>& names);

// The answer of "get_app_icons": one key per distinct name, each a data URL
// or null. `cache_base` is the application data folder; none: no disk cache.
// A disk hit primes the renderer's memory and is not rendered; a miss is
// rendered and stored on disk.
JsonValue get_app_icons(IconRenderer& renderer, const std::optional<std::filesystem::path>& cache_base,
                        const std::vector<std::string>& names);

}  // namespace tessmar::ipc
