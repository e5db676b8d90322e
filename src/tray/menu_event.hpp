#pragma once
// What a pick in the tray menu does: it is always tracked as
// "tray_menu_clicked", then the first rule matching the id has its one
// effect: an app event for the settings page, the web site, or a user
// command for the engine. Never waits for the engine, never changes the menu.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/engine_channel/engine_handle.hpp"
#include "tray/tray_app.hpp"

namespace tessmar::tray {

// The product web site opened by "Official Website".
inline constexpr std::string_view kWebSite = "https://tessmar.app";

void handle_menu_event(TrayApp& app, const platform::engine_channel::EngineHandle& engine, std::string_view id);

// The number of an "intensity:" id: digits only after one optional "+", 0 to 255.
std::optional<std::uint8_t> parse_preset(std::string_view text);

}  // namespace tessmar::tray
