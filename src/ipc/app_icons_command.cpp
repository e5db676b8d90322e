/*
 * Builds the JSON answers for the application list and the icons. get_app_icons() first collects
 * the names the disk cache lacks, has the renderer draw those in one call, and then fills the
 * answer name by name from disk or from the drawn images. Without a cache folder each name goes to
 * the renderer and nothing is stored.
 */
#include "ipc/app_icons_command.hpp"

#include <sodium.h>

#include "infra/icon_cache/icon_cache.hpp"

namespace tessmar::ipc {

namespace {

using core::json::OrderedJson;
namespace icon_cache = infra::icon_cache;

class DesktopIconRenderer final : public IconRenderer {
 public:
  explicit DesktopIconRenderer(platform::Desktop& desktop) : desktop_(desktop) {}
  platform::icon::IconMap render(const std::vector<std::string>& names) override {
    return platform::icon::app_icons(desktop_, names);
  }
  void remember(const std::string& name, platform::icon::Png png) override {
    platform::icon::remember(name, std::move(png));
  }

 private:
  platform::Desktop& desktop_;
};

}  // namespace

// The caller owns the renderer, which keeps a reference to `desktop`, so the desktop must outlive
// it.
std::unique_ptr<IconRenderer> desktop_icon_renderer(platform::Desktop& desktop) {
  return std::make_unique<DesktopIconRenderer>(desktop);
}

std::string png_data_url(const std::vector<std::uint8_t>& png) {
  constexpr std::string_view prefix = "data:image/png;base64,";
  // The length includes a closing zero: 3 bytes become 4 characters, so `encoded` is 5.
  const std::size_t encoded = sodium_base64_encoded_len(png.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string url(prefix);
  url.resize(prefix.size() + encoded);
  sodium_bin2base64(url.data() + prefix.size(), encoded, png.data(), png.size(), sodium_base64_VARIANT_ORIGINAL);
  url.resize(url.size() - 1);  // the terminating zero the encoder writes
  return url;
}

JsonValue running_apps_answer(const std::vector<std::string>& names) {
  OrderedJson list = OrderedJson::array();
  for (const auto& name : names) list.push_back(OrderedJson{{"name", name}});
  return json_value(list);
}

JsonValue get_app_icons(IconRenderer& renderer, const std::optional<std::filesystem::path>& cache_base,
                        const std::vector<std::string>& names) {
  std::vector<std::string> misses;
  for (const auto& name : names) {
    if (!cache_base || !icon_cache::load_at(*cache_base, name)) misses.push_back(name);
  }
  const auto rendered = renderer.render(misses);

  OrderedJson answer = OrderedJson::object();
  for (const auto& name : names) {
    OrderedJson value;  // null
    // The disk is asked again here, so a name given twice can be served by the entry stored on its
    // first turn.
    if (auto on_disk = cache_base ? icon_cache::load_at(*cache_base, name) : std::nullopt) {
      renderer.remember(name, *on_disk);
      value = png_data_url(*on_disk);
    } else if (auto it = rendered.find(name); it != rendered.end() && it->second) {
      if (cache_base) icon_cache::store_at(*cache_base, name, *it->second);
      value = png_data_url(*it->second);
    }
    // Assigning by key gives a repeated name a single entry; a name found neither on disk nor
    // among the drawn images stays null.
    answer[name] = std::move(value);
  }
  return json_value(answer);
}

}  // namespace tessmar::ipc
