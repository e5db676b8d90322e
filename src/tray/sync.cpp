/*
 * Brings the tray menu in line with a new engine state, new settings or a new language. A refresh
 * edits texts and marks through the recorded handles and swaps in a new submenu only when a list
 * differs from the recorded one, while a language change replaces the whole record. Wherever a
 * menu is swapped, it is built first, set on the icon next and recorded last, so a failure leaves
 * the record describing the menu still in use.
 */
#include "tray/sync.hpp"

#include <mutex>
#include <shared_mutex>

#include "infra/locale/locale.hpp"
#include "tray/build.hpp"
#include "tray/builders.hpp"
#include "tray/texts.hpp"

namespace tessmar::tray {
namespace {

// Sets the menu on the tray icon: false only when the icon exists and refused it.
Result<void> set_tray_menu(TrayApp& app, MenuHandle menu) {
  auto icon = app.toolkit.tray_icon_by_id(kTrayId);
  if (!icon) return {};
  return icon->set_menu(std::move(menu));
}

std::vector<std::string> ids_of(const IdChecks& checks) {
  std::vector<std::string> ids;
  for (const auto& [id, item] : checks) ids.push_back(id);
  return ids;
}

void sync_displays(TrayItems& rec, const core::engine::EngineState& state) {
  std::vector<std::string> ids;
  ids.reserve(state.displays.size());
  for (const auto& d : state.displays) ids.push_back(d.id);
  // Order counts: "1", "2" against "2", "1" is a change. Returning here also spares an unchanged
  // list the settings read below, which may wait for the engine.
  if (ids == ids_of(rec.display_checks)) return;
  auto& app = *rec.app;
  auto settings = app.settings ? app.settings() : Result<core::config::AppConfig>(fail("no engine"));
  if (!settings) return;
  auto sub = build_displays_sub(app, rec.locale, state.displays, settings->displays);
  if (!sub) return;
  // compose_menu takes the Displays submenu from a record, so a copy carries the new one; rec
  // keeps the old handles until the menu is set.
  TrayItems next = rec;
  next.displays_menu = sub->menu;
  auto menu = compose_menu(app, next, rec.profiles_menu);
  if (!menu) return;
  if (!set_tray_menu(app, *menu)) return;
  rec.displays_menu = sub->menu;
  rec.display_checks = std::move(sub->checks);
}

void sync_profiles(TrayItems& rec, const core::engine::EngineState& state) {
  std::vector<std::pair<std::string, std::string>> wanted;
  wanted.reserve(state.profiles.size());
  for (const auto& p : state.profiles) wanted.emplace_back(p.id, p.name);
  std::vector<std::pair<std::string, std::string>> shown;
  // A label that cannot be read counts as "", which differs from any non-empty name and so leads
  // to a rebuild.
  for (const auto& [id, item] : rec.profile_checks) shown.emplace_back(id, item->text().value_or(""));
  if (wanted == shown) {
    // Every item is set, not just the active one: this clears the previous mark and restores one
    // that a click flipped.
    for (const auto& [id, item] : rec.profile_checks) (void)item->set_checked(id == state.active_profile_id);
    return;
  }
  auto& app = *rec.app;
  auto sub = build_profiles_sub(app, rec.locale, state.profiles, state.active_profile_id);
  if (!sub) return;
  auto menu = compose_menu(app, rec, sub->menu);
  if (!menu) return;
  if (!set_tray_menu(app, *menu)) return;
  rec.profiles_menu = sub->menu;
  rec.profile_checks = std::move(sub->checks);
}

}  // namespace

void sync(const TrayItemsHolder& items, const core::engine::EngineState& state) {
  std::unique_lock lock(items->mutex);
  auto& rec = items->items;
  (void)rec.status->set_text(status_text(rec.locale, state));
  (void)rec.toggle->set_text(tr(rec.locale, state.enabled ? "toggle_on" : "toggle_off"));
  for (const auto& [preset, item] : rec.intensity_checks) (void)item->set_checked(preset == state.intensity);
  // Each of the two calls takes the other's submenu from rec, so when both lists change, the menu
  // set second holds both new submenus.
  sync_displays(rec, state);
  sync_profiles(rec, state);
}

namespace {

// A Displays submenu with the given labels, kept as they are, and marks from the settings.
Result<ChecksSub> relabelled_displays_sub(TrayApp& app, std::string_view language,
                                          const std::vector<std::pair<std::string, std::string>>& labels,
                                          const core::config::AppConfig& settings) {
  IdChecks checks;
  std::vector<MenuEntry> entries;
  for (const auto& [id, text] : labels) {
    auto item = app.toolkit.make_check_item("display:" + id, text, true, display_enabled(settings.displays, id));
    if (!item) return fail(item.error());
    checks.emplace_back(id, *item);
    entries.emplace_back(*item);
  }
  auto menu = app.toolkit.make_submenu(tr(language, "displays"), true, std::move(entries));
  if (!menu) return fail(menu.error());
  return ChecksSub{*menu, std::move(checks)};
}

}  // namespace

Result<void> rebuild_menu(const TrayItemsHolder& items) {
  std::shared_ptr<TrayApp> app;
  std::vector<std::pair<std::string, std::string>> display_labels;
  {
    // The shared_ptr copy keeps the app alive once the lock is released, so the settings read,
    // which may wait, runs without it.
    std::shared_lock lock(items->mutex);
    app = items->items.app;
  }
  if (!app->settings) return fail("engine stopped");
  auto settings = app->settings();
  if (!settings) return fail(settings.error());
  const std::string language = infra::locale::normalize_locale(settings->general.language);
  {
    // This lock must end before the exclusive one below: a shared_mutex cannot be upgraded, and
    // locking it twice on one thread is undefined.
    std::shared_lock lock(items->mutex);
    for (const auto& [id, item] : items->items.display_checks)
      display_labels.emplace_back(id, item->text().value_or(""));
  }

  std::unique_lock lock(items->mutex);
  const auto state = app->engine_state();
  auto made = make_menu(app, language, state, *settings, [&](TrayApp& a, std::string_view lang) {
    return relabelled_displays_sub(a, lang, display_labels, *settings);
  });
  if (!made) return fail(made.error());
  if (auto r = set_tray_menu(*app, made->menu); !r) return fail(r.error());
  items->items = std::move(made->items);
  return {};
}

void sync_display_checks(const TrayItemsHolder& items, const core::config::AppConfig& settings) {
  // A shared lock is enough, as the marks change through the handles and the record itself stays
  // as it is.
  std::shared_lock lock(items->mutex);
  for (const auto& [id, item] : items->items.display_checks)
    (void)item->set_checked(display_enabled(settings.displays, id));
}

}  // namespace tessmar::tray
