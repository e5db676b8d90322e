#pragma once
// The first build of the tray icon and its menu, in the set-up step on the
// main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/app_config.hpp"
#include "core/config/profile.hpp"
#include "core/displays/displays.hpp"
#include "platform/engine_channel/engine_handle.hpp"
#include "result.hpp"
#include "tray/builders.hpp"
#include "tray/tray_app.hpp"
#include "tray/tray_items.hpp"

namespace tessmar::tray {

// Builds every item in the settings' language, the three submenus (the
// displays are those of the engine state read just before), the menu and the
// tray icon "tessmar-tray" with the menu-event handler holding `engine`.
// The status line shows dimming on at the active profile's intensity
// (kDefaultIntensity when the active id names no profile), as the engine
// starts.
// Fails with the toolkit's error; nothing is kept then.
Result<TrayItemsHolder> build(std::shared_ptr<TrayApp> app, platform::engine_channel::EngineHandle engine,
                              const core::config::AppConfig& settings,
                              const std::vector<core::displays::DisplayInfo>& displays);

// What a whole menu shows: its language, the status line, the toggle's
// state, the marked intensity preset and the profiles with the active one.
struct MenuFacts {
  std::string language;
  std::string status_line;
  bool enabled = true;
  std::uint8_t intensity = core::config::kDefaultIntensity;
  const std::vector<core::config::Profile>& profiles;
  std::string_view active_profile_id;
};

// Makes the Displays submenu in the menu's language.
using DisplaysSubMaker = std::function<Result<ChecksSub>(TrayApp& app, std::string_view language)>;

// Makes every item of a whole menu, in menu order: the items below the
// submenus, the Intensity and Profiles submenus, then the Displays submenu
// `displays_sub` makes. Fails with the toolkit's first error.
Result<TrayItems> make_items(std::shared_ptr<TrayApp> app, const MenuFacts& facts,
                             const DisplaysSubMaker& displays_sub);

}  // namespace tessmar::tray
