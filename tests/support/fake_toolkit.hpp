#pragma once
// A menu toolkit in memory for the tray's tests: records every call as a
// line ("check intensity:40 40% 1", "set_text status Paused", "set_menu
// tessmar-tray"), fails chosen calls on demand, renders the tray's menu as
// text and clicks items the way the real toolkit does (a check item flips
// its mark before the event is delivered; disabled items deliver nothing).

#include <memory>
#include <string>
#include <vector>

#include "tray/toolkit.hpp"

namespace tessmar::testing {

class FakeToolkit final : public tray::Toolkit {
 public:
  class Item;
  class Submenu;
  class Menu;
  class Tray;

  Result<tray::ItemHandle> make_item(std::string id, std::string text, bool enabled) override;
  Result<tray::CheckHandle> make_check_item(std::string id, std::string text, bool enabled, bool checked) override;
  Result<tray::SubmenuHandle> make_submenu(std::string text, bool enabled,
                                           std::vector<tray::MenuEntry> entries) override;
  Result<tray::MenuHandle> make_menu(std::vector<tray::MenuEntry> entries) override;
  Result<void> make_tray_icon(tray::TrayIconDescription description) override;
  std::shared_ptr<tray::TrayIcon> tray_icon_by_id(std::string_view id) override;
  std::optional<tray::RgbaImage> default_window_icon() override { return window_icon; }

  // Every call whose line starts with `prefix` fails from now on ("once":
  // only the next one).
  void fail_calls(std::string prefix, bool once = false);
  void stop_failing() { failures_.clear(); }

  const std::vector<std::string>& calls() const { return calls_; }
  void clear_calls() { calls_.clear(); }

  // The tray icon made by make_tray_icon, or null.
  std::shared_ptr<Tray> tray() const { return tray_; }
  // The tray's current menu, one line an entry: "status \"Paused\" (disabled)",
  // "[x] intensity:40 \"40%\"", "---", "> \"Intensity\"" with its entries
  // indented by two spaces.
  std::vector<std::string> render() const;
  // The item of that id in the tray's current menu; null when not there.
  std::shared_ptr<Item> find(std::string_view id) const;
  // Picks the item of that id in the tray's current menu; false when it is
  // not there or disabled.
  bool click(std::string_view id);

  std::optional<tray::RgbaImage> window_icon;

  class Item final : public tray::CheckItem {
   public:
    Item(FakeToolkit& tk, std::string id, std::string text, bool enabled, bool is_check, bool checked)
        : tk_(tk),
          id_(std::move(id)),
          text_(std::move(text)),
          enabled_(enabled),
          is_check_(is_check),
          checked_(checked) {}
    const std::string& id() const override { return id_; }
    Result<std::string> text() const override;
    Result<void> set_text(std::string_view text) override;
    Result<bool> is_checked() const override { return checked_; }
    Result<void> set_checked(bool checked) override;

    const std::string& label() const { return text_; }
    bool enabled() const { return enabled_; }
    bool is_check() const { return is_check_; }
    bool checked() const { return checked_; }
    void flip() { checked_ = !checked_; }

   private:
    FakeToolkit& tk_;
    std::string id_;
    std::string text_;
    bool enabled_;
    bool is_check_;
    bool checked_;
  };

  class Submenu final : public tray::Submenu {
   public:
    std::string text;
    bool enabled = true;
    std::vector<tray::MenuEntry> entries;
  };

  class Menu final : public tray::Menu {
   public:
    std::vector<tray::MenuEntry> entries;
  };

  class Tray final : public tray::TrayIcon {
   public:
    explicit Tray(FakeToolkit& tk, tray::TrayIconDescription description)
        : tk_(tk), description(std::move(description)) {}
    Result<void> set_menu(tray::MenuHandle menu) override;
    const Menu& menu() const { return static_cast<const Menu&>(*description.menu); }

   private:
    FakeToolkit& tk_;

   public:
    tray::TrayIconDescription description;
  };

 private:
  // Records the call; the error when it is to fail.
  Result<void> call(std::string line);

  struct Failure {
    std::string prefix;
    bool once;
  };
  std::vector<std::string> calls_;
  std::vector<Failure> failures_;
  std::shared_ptr<Tray> tray_;
};

}  // namespace tessmar::testing
