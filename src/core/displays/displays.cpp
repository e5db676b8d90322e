/*
 * Merges one reported display with its stored entry and a profile into the settings its overlays
 * use. The entry can veto the display, lend an override or name another profile. collect_settings
 * applies this to each display and drops the vetoed ones.
 */
#include "core/displays/displays.hpp"

#include "core/config/app_config.hpp"

namespace tessmar::core::displays {

std::optional<DisplaySettings> effective_settings(const config::AppConfig& cfg, const config::Profile& active,
                                                  const DisplayInfo& display) {
  const config::DisplayConfig* dc = cfg.display_config(display.id);
  if (dc && !dc->enabled) return std::nullopt;
  const config::Profile* profile = &active;
  // The active profile stays in place when the stored id matches none in cfg.profiles.
  if (dc && dc->profile_id) {
    for (const auto& p : cfg.profiles) {
      if (p.id == *dc->profile_id) {
        profile = &p;
        break;
      }
    }
  }
  DisplaySettings s;
  s.id = display.id;
  s.frame = display.frame;
  s.is_primary = display.is_primary;
  s.scale_factor = display.scale_factor;
  s.name = display.name;
  // A display without an entry gets no override; the profile's own intensity is never copied here.
  s.intensity_override = dc ? dc->intensity_override : std::nullopt;
  s.animation_enabled = profile->animation.enabled;
  s.color = profile->color;
  return s;
}

std::vector<DisplaySettings> collect_settings(const config::AppConfig& cfg, const config::Profile& active,
                                              const std::vector<DisplayInfo>& displays) {
  std::vector<DisplaySettings> out;
  out.reserve(displays.size());
  for (const auto& d : displays)
    if (auto s = effective_settings(cfg, active, d)) out.push_back(std::move(*s));
  return out;
}

}  // namespace tessmar::core::displays
