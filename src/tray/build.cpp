/*
 * Builds the tray menu and, on first start, the icon that shows it. make_menu creates the plain
 * items, then the Intensity, Profiles and Displays submenus, gathers the handles in TrayItems and
 * composes the menu from them. build calls it with a starting engine state, attaches the click
 * handler and returns the items in a shared holder for later updates. Each step returns at the
 * first error, so no later step sees a missing handle.
 */
#include "tray/build.hpp"

#include <string>
#include <utility>

#include "core/engine/engine_state.hpp"
#include "tray/builders.hpp"
#include "tray/menu_event.hpp"
#include "tray/texts.hpp"

namespace tessmar::tray {
namespace {

// The items of the menu below the submenus, made in the build's order.
struct PlainItems {
  ItemHandle status, toggle, intensity_up, intensity_down, settings, check_updates, export_logs, official_website,
      version, quit;
};

Result<PlainItems> make_plain_items(TrayApp& app, std::string_view language, std::string status_line, bool enabled) {
  auto& tk = app.toolkit;
  // Each row names the member that receives the handle, so the loop below can create the items in
  // row order and still fill named fields. The id is what a click hands back to the menu handler.
  // The status and version rows are disabled because they only show text.
  const struct {
    ItemHandle PlainItems::*field;
    std::string id;
    std::string text;
    bool enabled;
  } entries[] = {
      {&PlainItems::status, "status", std::move(status_line), false},
      {&PlainItems::toggle, "toggle", tr(language, enabled ? "toggle_on" : "toggle_off"), true},
      {&PlainItems::intensity_up, "intensity_up", tr(language, "intensity_up"), true},
      {&PlainItems::intensity_down, "intensity_down", tr(language, "intensity_down"), true},
      {&PlainItems::settings, "settings", tr(language, "settings"), true},
      {&PlainItems::check_updates, "tray/check-updates", tr(language, "check_updates"), true},
      {&PlainItems::export_logs, "tray/export-logs", tr(language, "export_logs"), true},
      {&PlainItems::official_website, "tray/official-website", tr(language, "official_website"), true},
      {&PlainItems::version, "version", version_text(app.version), false},
      {&PlainItems::quit, "quit", tr(language, "quit"), true},
  };
  PlainItems items;
  for (const auto& s : entries) {
    auto item = tk.make_item(s.id, s.text, s.enabled);
    if (!item) return fail(item.error());
    // Stores the handle through the row's member pointer; a new item needs both a field and a row,
    // or its handle stays default-made.
    items.*(s.field) = *item;
  }
  return items;
}

}  // namespace

Result<MadeMenu> make_menu(const std::shared_ptr<TrayApp>& app, const std::string& language,
                           const core::engine::EngineState& state, const core::config::AppConfig& settings,
                           const DisplaysSubMaker& displays_sub) {
  // Made first because the Intensity submenu takes two of these items, intensity_up and
  // intensity_down, as its own entries.
  auto plain = make_plain_items(*app, language, status_text(language, state), state.enabled);
  if (!plain) return fail(plain.error());
  auto intensity_sub = build_intensity_sub(*app, language, state.intensity, plain->intensity_up, plain->intensity_down);
  if (!intensity_sub) return fail(intensity_sub.error());
  auto profiles_sub = build_profiles_sub(*app, language, settings.profiles, settings.active_profile_id);
  if (!profiles_sub) return fail(profiles_sub.error());
  // The caller supplies this step, so make_menu does not need to know where the display list comes
  // from.
  auto displays = displays_sub(*app, language);
  if (!displays) return fail(displays.error());
  // The check lists are moved out of the submenu results while the menu handles are copied from
  // them, so those results are not used for their checks after this.
  TrayItems items{
      .app = app,
      .locale = language,
      .intensity_checks = std::move(intensity_sub->checks),
      .profile_checks = std::move(profiles_sub->checks),
      .display_checks = std::move(displays->checks),
      .status = plain->status,
      .toggle = plain->toggle,
      .settings = plain->settings,
      .check_updates = plain->check_updates,
      .export_logs = plain->export_logs,
      .official_website = plain->official_website,
      .version = plain->version,
      .quit = plain->quit,
      .intensity_menu = intensity_sub->menu,
      .profiles_menu = profiles_sub->menu,
      .displays_menu = displays->menu,
  };
  // Composed from the finished items, before they are moved into the result.
  auto menu = compose_menu(*app, items, items.profiles_menu);
  if (!menu) return fail(menu.error());
  return MadeMenu{std::move(items), *menu};
}

Result<TrayItemsHolder> build(const std::shared_ptr<TrayApp>& app, platform::engine_channel::EngineHandle engine,
                              const core::config::AppConfig& settings,
                              const std::vector<core::displays::DisplayInfo>& displays) {
  const auto* active = settings.active_profile();
  // The engine has not reported a state yet, so a default one stands in. With an active profile at
  // intensity 40, for example, the status line and the marked preset are made from 40; with no
  // matching profile the default intensity stays.
  core::engine::EngineState started;  // dimming on, no pause
  if (active != nullptr) started.intensity = active->intensity;
  // Capturing by reference works because make_menu calls this before it returns and does not keep
  // it.
  auto made = make_menu(app, settings.general.language, started, settings, [&](TrayApp& a, std::string_view language) {
    return build_displays_sub(a, language, displays, settings.displays);
  });
  if (!made) return fail(made.error());

  // value_or evaluates its argument first, so the fallback icon is made even when the window icon
  // exists.
  auto icon = app->toolkit.default_window_icon().value_or(fallback_tray_icon());
  // The handler holds the app weakly: the app owns the toolkit, which owns the icon and its handler.
  std::weak_ptr<TrayApp> weak = app;
  TrayIconDescription description{
      .id = std::string(kTrayId),
      .icon = std::move(icon),
      .menu = made->menu,
      .menu_on_left_click = true,
      .on_menu_event =
          [weak, engine = std::move(engine)](std::string_view id) {
            // The lock keeps the app alive while the event is handled; a click that comes after
            // the app is gone does nothing.
            if (auto a = weak.lock()) handle_menu_event(*a, engine, id);
          },
  };
  // The icon comes last because its description needs the finished menu; if it fails, the items
  // made so far are dropped with the local result.
  if (auto r = app->toolkit.make_tray_icon(std::move(description)); !r) return fail(r.error());
  return std::make_shared<SharedTrayItems>(std::move(made->items));
}

}  // namespace tessmar::tray
