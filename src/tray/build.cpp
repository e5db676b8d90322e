#include "tray/build.hpp"

#include "tray/builders.hpp"
#include "tray/menu_event.hpp"
#include "tray/texts.hpp"

namespace tessmar::tray {

Result<PlainItems> make_plain_items(TrayApp& app, std::string_view language, std::string status_line, bool enabled) {
  auto& tk = app.toolkit;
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
    items.*(s.field) = *item;
  }
  return items;
}

Result<TrayItemsHolder> build(std::shared_ptr<TrayApp> app, platform::engine_channel::EngineHandle engine,
                              const core::config::AppConfig& settings,
                              const std::vector<core::displays::DisplayInfo>& displays) {
  const std::string locale = settings.general.language;
  const auto* active = settings.active_profile();
  const std::uint8_t intensity = active != nullptr ? active->intensity : 40;
  core::engine::EngineState started;  // dimming on, no pause
  started.intensity = intensity;

  auto plain = make_plain_items(*app, locale, status_text(locale, started), true);
  if (!plain) return fail(plain.error());
  auto intensity_sub = build_intensity_sub(*app, locale, intensity, plain->intensity_up, plain->intensity_down);
  if (!intensity_sub) return fail(intensity_sub.error());
  auto profiles_sub = build_profiles_sub(*app, locale, settings.profiles, settings.active_profile_id);
  if (!profiles_sub) return fail(profiles_sub.error());
  auto displays_sub = build_displays_sub(*app, locale, displays, settings.displays);
  if (!displays_sub) return fail(displays_sub.error());

  TrayItems items{
      .app = app,
      .locale = locale,
      .intensity_checks = std::move(intensity_sub->checks),
      .profile_checks = std::move(profiles_sub->checks),
      .display_checks = std::move(displays_sub->checks),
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
      .displays_menu = displays_sub->menu,
  };
  auto menu = compose_menu(*app, items, items.profiles_menu);
  if (!menu) return fail(menu.error());

  auto icon = app->toolkit.default_window_icon().value_or(fallback_tray_icon());
  // The handler holds the app weakly: the app owns the toolkit, which owns the icon and its handler.
  std::weak_ptr<TrayApp> weak = app;
  TrayIconDescription description{
      .id = std::string(kTrayId),
      .icon = std::move(icon),
      .menu = *menu,
      .menu_on_left_click = true,
      .on_menu_event =
          [weak, engine = std::move(engine)](std::string_view id) {
            if (auto a = weak.lock()) handle_menu_event(*a, engine, id);
          },
  };
  if (auto r = app->toolkit.make_tray_icon(std::move(description)); !r) return fail(r.error());
  return std::make_shared<SharedTrayItems>(std::move(items));
}

}  // namespace tessmar::tray
