#pragma once
// The pieces of the tray menu that the first build and the refresh paths
// share: the three submenus, the fixed composition of the menu and the
// fallback icon.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/config/display_config.hpp"
#include "core/config/profile.hpp"
#include "core/displays/displays.hpp"
#include "result.hpp"
#include "tray/toolkit.hpp"
#include "tray/tray_items.hpp"

namespace tessmar::tray {

// The intensity presets of the Intensity submenu, in menu order.
inline constexpr std::array<std::uint8_t, 6> kIntensityPresets{0, 20, 40, 60, 80, 100};

struct IntensitySub {
  SubmenuHandle menu;
  PresetChecks checks;
};

struct ChecksSub {
  SubmenuHandle menu;
  IdChecks checks;
};

// "0%" to "100%" (marked: the preset equal to `intensity`), a separator, the
// up item, the down item.
Result<IntensitySub> build_intensity_sub(TrayApp& app, std::string_view language, std::uint8_t intensity, ItemHandle up,
                                         ItemHandle down);

// One check item "profile:{id}" per profile, labelled with its name, marked
// when its id is the active one.
Result<ChecksSub> build_profiles_sub(TrayApp& app, std::string_view language,
                                     const std::vector<core::config::Profile>& profiles,
                                     std::string_view active_profile_id);

// One check item "display:{id}" per display, labelled with its name or the
// "display_n" text, marked unless its first DisplayConfig is disabled.
Result<ChecksSub> build_displays_sub(TrayApp& app, std::string_view language,
                                     const std::vector<core::displays::DisplayInfo>& displays,
                                     const std::vector<core::config::DisplayConfig>& display_settings);

// Whether a display counts as enabled: its first DisplayConfig says so, or it has none.
bool display_enabled(const std::vector<core::config::DisplayConfig>& display_settings, std::string_view display_id);

// The whole menu from the record's items and submenus, with `profiles` in
// place of the record's Profiles submenu.
Result<MenuHandle> compose_menu(TrayApp& app, const TrayItems& items, SubmenuHandle profiles);

// A 1 x 1 fully transparent image.
RgbaImage fallback_tray_icon();

}  // namespace tessmar::tray
