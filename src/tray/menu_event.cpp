/*
 * Turns the id of a picked menu item into its effect. handle_menu_event() tracks the id, then
 * tests it against fixed ids and three prefixes in one else-if chain, with parse_preset() reading
 * the intensity numbers. An id that matches nothing, such as "status", ends after the tracking.
 * Profile and valid intensity picks also set refresh_requested, which TrayPoller::poll_once()
 * clears and answers with a refresh even when the signature is unchanged.
 */
#include "tray/menu_event.hpp"

#include <nlohmann/json.hpp>

#include <string>

namespace tessmar::tray {

using platform::commands::UserCmd;

std::optional<std::uint8_t> parse_preset(std::string_view text) {
  // Drops one sign only: "++6" leaves "+6", which fails the digit test, and "+" leaves an empty
  // text.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checking after each digit keeps value at 2559 or less, so a very long number is refused
    // before it can overflow.
    if (value > 255) return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

void handle_menu_event(TrayApp& app, const platform::engine_channel::EngineHandle& engine, std::string_view id) {
  app.app.tracker().track("tray_menu_clicked", nlohmann::json{{"item", std::string(id)}});

  constexpr std::string_view kProfile = "profile:";
  constexpr std::string_view kDisplay = "display:";
  constexpr std::string_view kIntensity = "intensity:";
  if (id == "tray/export-logs") {
    app.app.emit("tray:export-logs", "null");
  } else if (id == "tray/official-website") {
    // The opener may be unset, and an error it returns is dropped.
    if (app.open_url) (void)app.open_url(kWebSite);
  } else if (id == "tray/check-updates") {
    app.app.emit("tray:check-updates", "null");
  } else if (id.starts_with(kProfile)) {
    // The toolkit flipped the mark; a click on the active profile leaves the state as it was.
    app.refresh_requested = true;
    // Everything after the first colon is the id: "profile:a:b" sends "a:b", and "profile:" sends
    // an empty id.
    engine.send(UserCmd::activate_profile(std::string(id.substr(kProfile.size()))));
  } else if (id.starts_with(kDisplay)) {
    engine.send(UserCmd::toggle_display(std::string(id.substr(kDisplay.size()))));
  } else if (id.starts_with(kIntensity)) {
    if (auto value = parse_preset(id.substr(kIntensity.size()))) {
      app.refresh_requested = true;
      engine.send(UserCmd::set_intensity(*value));
    }
  } else if (id == "quit") {
    engine.send(UserCmd::quit());
  } else if (id == "toggle") {
    engine.send(UserCmd::toggle());
  } else if (id == "settings") {
    engine.send(UserCmd::show_main());
  } else if (id == "intensity_up") {
    engine.send(UserCmd::adjust_intensity(5));
  } else if (id == "intensity_down") {
    engine.send(UserCmd::adjust_intensity(-5));
  }
}

}  // namespace tessmar::tray
