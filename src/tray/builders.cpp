/*
 * Builds the submenus and the full menu on the app's toolkit. Each submenu builder makes its check
 * items first, stores every handle beside its key, and passes the same handles on as menu entries,
 * so a later change through the record reaches the item the menu shows. The first toolkit error
 * ends a builder and is returned unchanged. compose_menu then sets finished items and submenus in
 * their fixed order.
 */
#include "tray/builders.hpp"

#include "tray/texts.hpp"

namespace tessmar::tray {

Result<IntensitySub> build_intensity_sub(TrayApp& app, std::string_view language, std::uint8_t intensity, ItemHandle up,
                                         ItemHandle down) {
  IntensitySub sub;
  std::vector<MenuEntry> entries;
  // Preset 20 gives id "intensity:20" and label "20%". An intensity between presets, such as 55,
  // leaves all of them unmarked.
  for (auto preset : kIntensityPresets) {
    const auto n = std::to_string(preset);
    auto item = app.toolkit.make_check_item("intensity:" + n, n + "%", true, preset == intensity);
    if (!item) return fail(item.error());
    sub.checks.emplace_back(preset, *item);
    entries.emplace_back(*item);
  }
  entries.emplace_back(Separator{});
  entries.emplace_back(std::move(up));
  entries.emplace_back(std::move(down));
  auto menu = app.toolkit.make_submenu(tr(language, "intensity"), true, std::move(entries));
  if (!menu) return fail(menu.error());
  sub.menu = *menu;
  return sub;
}

namespace {

Result<ChecksSub> checks_sub(TrayApp& app, std::string title, IdChecks checks) {
  std::vector<MenuEntry> entries;
  // Copies the handles, so `checks` stays whole and can be moved into the result after the submenu
  // is made. Menu order is the order of `checks`.
  for (const auto& [id, item] : checks) entries.emplace_back(item);
  auto menu = app.toolkit.make_submenu(std::move(title), true, std::move(entries));
  if (!menu) return fail(menu.error());
  return ChecksSub{*menu, std::move(checks)};
}

}  // namespace

Result<ChecksSub> build_profiles_sub(TrayApp& app, std::string_view language,
                                     const std::vector<core::config::Profile>& profiles,
                                     std::string_view active_profile_id) {
  IdChecks checks;
  for (const auto& p : profiles) {
    auto item = app.toolkit.make_check_item("profile:" + p.id, p.name, true, p.id == active_profile_id);
    if (!item) return fail(item.error());
    checks.emplace_back(p.id, *item);
  }
  return checks_sub(app, tr(language, "profiles"), std::move(checks));
}

bool display_enabled(const std::vector<core::config::DisplayConfig>& display_settings, std::string_view display_id) {
  // The first entry with the id decides; later duplicates are ignored.
  for (const auto& c : display_settings) {
    if (c.display_id == display_id) return c.enabled;
  }
  return true;
}

Result<ChecksSub> build_displays_sub(TrayApp& app, std::string_view language,
                                     const std::vector<core::displays::DisplayInfo>& displays,
                                     const std::vector<core::config::DisplayConfig>& display_settings) {
  IdChecks checks;
  for (const auto& d : displays) {
    // Only a missing name falls back to the translated pattern: id "2" gives "Display 2" in
    // English.
    auto label = d.name ? *d.name : replace_all(tr(language, "display_n"), "{id}", d.id);
    auto item =
        app.toolkit.make_check_item("display:" + d.id, std::move(label), true, display_enabled(display_settings, d.id));
    if (!item) return fail(item.error());
    checks.emplace_back(d.id, *item);
  }
  return checks_sub(app, tr(language, "displays"), std::move(checks));
}

Result<MenuHandle> compose_menu(TrayApp& app, const TrayItems& items, SubmenuHandle profiles) {
  std::vector<MenuEntry> entries{
      items.status,           Separator{}, items.toggle,   items.intensity_menu, Separator{}, std::move(profiles),
      items.displays_menu,    Separator{}, items.settings, items.check_updates,  Separator{}, items.export_logs,
      items.official_website, Separator{}, items.version,  items.quit,
  };
  return app.toolkit.make_menu(std::move(entries));
}

// One pixel of four bytes, so the length fits width x height x 4.
RgbaImage fallback_tray_icon() { return RgbaImage{1, 1, {0, 0, 0, 0}}; }

}  // namespace tessmar::tray
