#pragma once
// The menu toolkit on GTK menus and an Ayatana application indicator: the
// tray icon is a StatusNotifierItem whose menu is exported over D-Bus
// (dbusmenu), as desktop panels expect. Items are models; every menu made
// from them gets widgets of its own, and a change to an item reaches all of
// them. GTK must be initialised; every call runs on the main thread.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "tray/toolkit.hpp"

namespace tessmar::tray::gtk {

// An icon the panel finds in an icon theme: its theme name and the folder of
// themes that holds it (the panel's IconThemePath).
struct ThemedIcon {
  std::string name;
  std::filesystem::path themes_dir;
};

class GtkToolkit final : public Toolkit {
 public:
  // `icon_dir`: where the tray icon's image is written for the panel to read.
  // With `themed`, tray icons name that icon instead and write no image.
  explicit GtkToolkit(std::filesystem::path icon_dir, std::optional<ThemedIcon> themed = std::nullopt);
  ~GtkToolkit() override;
  GtkToolkit(const GtkToolkit&) = delete;
  GtkToolkit& operator=(const GtkToolkit&) = delete;

  Result<ItemHandle> make_item(std::string id, std::string text, bool enabled) override;
  Result<CheckHandle> make_check_item(std::string id, std::string text, bool enabled, bool checked) override;
  Result<SubmenuHandle> make_submenu(std::string text, bool enabled, std::vector<MenuEntry> entries) override;
  Result<MenuHandle> make_menu(std::vector<MenuEntry> entries) override;
  Result<void> make_tray_icon(TrayIconDescription description) override;
  std::shared_ptr<TrayIcon> tray_icon_by_id(std::string_view id) override;
  std::optional<RgbaImage> default_window_icon() override;

 private:
  std::filesystem::path icon_dir_;
  std::optional<ThemedIcon> themed_;
  std::map<std::string, std::shared_ptr<TrayIcon>, std::less<>> trays_;
};

// The folder for the tray icon's image: the user's runtime folder (else the
// cache folder) joined with "com.tessmar.app".
std::filesystem::path default_icon_dir();

}  // namespace tessmar::tray::gtk
