#pragma once
// The tray's handles and what the menu was built from, shared as one value
// behind a read-write lock. The lock is only ever taken on the main thread,
// and nobody holding it waits for the main thread.

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "tray/toolkit.hpp"
#include "tray/tray_app.hpp"

namespace tessmar::tray {

using PresetChecks = std::vector<std::pair<std::uint8_t, CheckHandle>>;
// Bare ids (without "profile:" or "display:") with their items, in menu order.
using IdChecks = std::vector<std::pair<std::string, CheckHandle>>;

struct TrayItems {
  std::shared_ptr<TrayApp> app;
  // The language the labels were made for: the setting as stored after the
  // first build, the normalised code after a language rebuild.
  std::string locale;
  PresetChecks intensity_checks;
  IdChecks profile_checks;
  IdChecks display_checks;
  ItemHandle status;
  ItemHandle toggle;
  ItemHandle settings;
  ItemHandle check_updates;
  ItemHandle export_logs;
  ItemHandle official_website;
  ItemHandle version;
  ItemHandle quit;
  SubmenuHandle intensity_menu;
  SubmenuHandle profiles_menu;
  SubmenuHandle displays_menu;
};

struct SharedTrayItems {
  explicit SharedTrayItems(TrayItems items) : items(std::move(items)) {}
  std::shared_mutex mutex;
  TrayItems items;
};

using TrayItemsHolder = std::shared_ptr<SharedTrayItems>;

}  // namespace tessmar::tray
