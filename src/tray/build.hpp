#pragma once
// The first build of the tray icon and its menu, in the set-up step on the
// main thread.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/app_config.hpp"
#include "core/displays/displays.hpp"
#include "core/engine/engine_state.hpp"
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
Result<TrayItemsHolder> build(const std::shared_ptr<TrayApp>& app, platform::engine_channel::EngineHandle engine,
                              const core::config::AppConfig& settings,
                              const std::vector<core::displays::DisplayInfo>& displays);

// Makes the Displays submenu in the menu's language.
using DisplaysSubMaker = std::function<Result<ChecksSub>(TrayApp& app, std::string_view language)>;

// A whole menu: its items and the menu made of them.
struct MadeMenu {
  TrayItems items;
  MenuHandle menu;
};

// Makes every item of a whole menu in `language`, in menu order: the items
// below the submenus (the status line and the toggle from `state`), the
// Intensity submenu with `state`'s preset marked, the Profiles submenu of
// `settings` with its active one marked, then the Displays submenu
// `displays_sub` makes; then the menu of them. Fails with the toolkit's
// first error.
Result<MadeMenu> make_menu(const std::shared_ptr<TrayApp>& app, const std::string& language,
                           const core::engine::EngineState& state, const core::config::AppConfig& settings,
                           const DisplaysSubMaker& displays_sub);

}  // namespace tessmar::tray
