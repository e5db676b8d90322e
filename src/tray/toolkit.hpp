#pragma once
// The menu toolkit the tray is built on: normal items, check items,
// submenus, separators, menus and the tray icon, found again by its id.
// Handles are reference-counted; changing an item through any copy changes
// the one item on screen, in every menu that shows it. Every call runs on the
// main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "result.hpp"

namespace tessmar::tray {

// A normal item: an id, a label, enabled or not.
class MenuItem {
 public:
  virtual ~MenuItem() = default;
  virtual const std::string& id() const = 0;
  virtual Result<std::string> text() const = 0;
  virtual Result<void> set_text(std::string_view text) = 0;
};

// An item with a check mark. A click flips the mark before the menu event
// is delivered; setting the mark from code delivers no event.
class CheckItem : public MenuItem {
 public:
  virtual Result<bool> is_checked() const = 0;
  virtual Result<void> set_checked(bool checked) = 0;
};

class Submenu {
 public:
  virtual ~Submenu() = default;
};

class Menu {
 public:
  virtual ~Menu() = default;
};

using ItemHandle = std::shared_ptr<MenuItem>;
using CheckHandle = std::shared_ptr<CheckItem>;
using SubmenuHandle = std::shared_ptr<Submenu>;
using MenuHandle = std::shared_ptr<Menu>;

struct Separator {
  bool operator==(const Separator&) const = default;
};

// One line of a menu or submenu.
using MenuEntry = std::variant<ItemHandle, CheckHandle, SubmenuHandle, Separator>;

// An image as rows of RGBA pixels, 4 bytes a pixel, no padding.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  bool operator==(const RgbaImage&) const = default;
};

// Called once per picked entry with the entry's id, on the main thread.
using MenuEventHandler = std::function<void(std::string_view id)>;

struct TrayIconDescription {
  std::string id;
  RgbaImage icon;
  MenuHandle menu;
  bool menu_on_left_click = true;
  MenuEventHandler on_menu_event;
};

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  // Replaces the icon's menu; the old menu is dropped from the screen.
  virtual Result<void> set_menu(MenuHandle menu) = 0;
};

class Toolkit {
 public:
  virtual ~Toolkit() = default;

  virtual Result<ItemHandle> make_item(std::string id, std::string text, bool enabled) = 0;
  virtual Result<CheckHandle> make_check_item(std::string id, std::string text, bool enabled, bool checked) = 0;
  virtual Result<SubmenuHandle> make_submenu(std::string text, bool enabled, std::vector<MenuEntry> entries) = 0;
  virtual Result<MenuHandle> make_menu(std::vector<MenuEntry> entries) = 0;

  // Creates the tray icon and keeps it for the rest of the process.
  virtual Result<void> make_tray_icon(TrayIconDescription description) = 0;
  // The tray icon of that id; null when there is none.
  virtual std::shared_ptr<TrayIcon> tray_icon_by_id(std::string_view id) = 0;

  // The application's default window icon, when it has one.
  virtual std::optional<RgbaImage> default_window_icon() = 0;
};

}  // namespace tessmar::tray
