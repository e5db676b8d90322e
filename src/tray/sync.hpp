#pragma once
// The menu follows the engine and the settings: `sync` after a changed
// state, `rebuild_menu` after a language change, `sync_display_checks` after
// every accepted settings edit. All three run on the main thread and take the
// TrayItems lock there; none of them waits for the main thread.

#include "core/config/app_config.hpp"
#include "core/engine/engine_state.hpp"
#include "result.hpp"
#include "tray/tray_items.hpp"

namespace tessmar::tray {

// Status and toggle texts, preset marks; the Displays submenu is rebuilt
// (marks from the live settings) when the display list changed, the
// Profiles submenu when the (id, name) list changed, else only the active
// profile's mark moves. A submenu's new handles are kept once its menu was set
// (or when there is no tray icon to set it on).
void sync(const TrayItemsHolder& items, const core::engine::EngineState& state);

// Rebuilds every item in the settings' language (normalised and recorded)
// and sets the new menu; display labels are kept as they were. Errors: the
// settings read's text, or the toolkit's; the old record stays then.
Result<void> rebuild_menu(const TrayItemsHolder& items);

// Marks each display item from the first DisplayConfig of its id (marked
// when there is none or it is enabled).
void sync_display_checks(const TrayItemsHolder& items, const core::config::AppConfig& settings);

}  // namespace tessmar::tray
