#pragma once
// The first build of the tray icon and its menu, in the set-up step on the
// main thread.

#include <vector>

#include "core/config/app_config.hpp"
#include "core/displays/displays.hpp"
#include "platform/engine_channel/engine_handle.hpp"
#include "result.hpp"
#include "tray/tray_items.hpp"

namespace tessmar::tray {

// Builds every item in the settings' language, the three submenus (the
// displays are those of the engine state read just before), the menu and the
// tray icon "tessmar-tray" with the menu-event handler holding `engine`.
// The status line shows dimming on at the active profile's intensity (40
// when the active id names no profile): the engine starts with dimming on.
// Fails with the toolkit's error; nothing is kept then.
Result<TrayItemsHolder> build(std::shared_ptr<TrayApp> app, platform::engine_channel::EngineHandle engine,
                              const core::config::AppConfig& settings,
                              const std::vector<core::displays::DisplayInfo>& displays);

// The items of the menu below the submenus, made in the build's order.
struct PlainItems {
  ItemHandle status, toggle, intensity_up, intensity_down, settings, check_updates, export_logs, official_website,
      version, quit;
};
Result<PlainItems> make_plain_items(TrayApp& app, std::string_view language, std::string status_line, bool enabled);

}  // namespace tessmar::tray
