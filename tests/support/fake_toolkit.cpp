/*
 * Stands in for a menu toolkit by keeping menus as plain objects in memory. The make functions and
 * most item and tray operations first pass a text line through call(), which records it and may
 * refuse it; state changes only after it succeeds. Rendering, finding and clicking start from the
 * current tray icon's menu and leave no line in the record.
 */
#include "support/fake_toolkit.hpp"

#include <algorithm>

namespace tessmar::testing {

Result<void> FakeToolkit::call(std::string line) {
  // Recorded before the failure check, so refused calls show up in calls() too.
  calls_.push_back(line);
  for (auto it = failures_.begin(); it != failures_.end(); ++it) {
    // Plain prefix match in the order the failures were added: "set_text status" would also refuse
    // a call for an item "status2".
    if (line.starts_with(it->prefix)) {
      // Erasing invalidates the iterator, which is fine only because the next statement leaves the
      // loop.
      if (it->once) failures_.erase(it);
      return fail("toolkit refused: " + line);
    }
  }
  return {};
}

void FakeToolkit::fail_calls(std::string prefix, bool once) { failures_.push_back({std::move(prefix), once}); }

Result<tray::ItemHandle> FakeToolkit::make_item(std::string id, std::string text, bool enabled) {
  if (auto r = call("item " + id + " " + text + (enabled ? "" : " disabled")); !r) return fail(r.error());
  return std::make_shared<Item>(*this, std::move(id), std::move(text), enabled, false, false);
}

Result<tray::CheckHandle> FakeToolkit::make_check_item(std::string id, std::string text, bool enabled, bool checked) {
  // The line carries the mark but not the enabled flag, unlike make_item, which appends "
  // disabled".
  if (auto r = call("check " + id + " " + text + (checked ? " 1" : " 0")); !r) return fail(r.error());
  return std::make_shared<Item>(*this, std::move(id), std::move(text), enabled, true, checked);
}

Result<tray::SubmenuHandle> FakeToolkit::make_submenu(std::string text, bool enabled,
                                                      std::vector<tray::MenuEntry> entries) {
  if (auto r = call("submenu " + text); !r) return fail(r.error());
  auto sub = std::make_shared<Submenu>();
  sub->text = std::move(text);
  sub->enabled = enabled;
  sub->entries = std::move(entries);
  return sub;
}

Result<tray::MenuHandle> FakeToolkit::make_menu(std::vector<tray::MenuEntry> entries) {
  if (auto r = call("menu"); !r) return fail(r.error());
  auto menu = std::make_shared<Menu>();
  menu->entries = std::move(entries);
  return menu;
}

Result<void> FakeToolkit::make_tray_icon(tray::TrayIconDescription description) {
  if (auto r = call("tray " + description.id); !r) return r;
  // A second icon replaces the first; a refused call leaves the earlier one in place.
  tray_ = std::make_shared<Tray>(*this, std::move(description));
  return {};
}

std::shared_ptr<tray::TrayIcon> FakeToolkit::tray_icon_by_id(std::string_view id) {
  if (tray_ && tray_->description.id == id) return tray_;
  return nullptr;
}

Result<std::string> FakeToolkit::Item::text() const {
  // Reading the text counts as a toolkit call and can be made to fail; label() gives the same text
  // without a record.
  if (auto r = tk_.call("text " + id_); !r) return fail(r.error());
  return text_;
}

Result<void> FakeToolkit::Item::set_text(std::string_view text) {
  if (auto r = tk_.call("set_text " + id_ + " " + std::string(text)); !r) return r;
  text_ = text;
  return {};
}

Result<void> FakeToolkit::Item::set_checked(bool checked) {
  if (auto r = tk_.call("set_checked " + id_ + (checked ? " 1" : " 0")); !r) return r;
  checked_ = checked;
  return {};
}

Result<void> FakeToolkit::Tray::set_menu(tray::MenuHandle menu) {
  if (auto r = tk_.call("set_menu " + description.id); !r) return r;
  description.menu = std::move(menu);
  return {};
}

namespace {

using Item = FakeToolkit::Item;

void render_entries(const std::vector<tray::MenuEntry>& entries, const std::string& indent,
                    std::vector<std::string>& out) {
  for (const auto& e : entries) {
    if (std::holds_alternative<tray::Separator>(e)) {
      out.push_back(indent + "---");
    } else if (auto* sub = std::get_if<tray::SubmenuHandle>(&e)) {
      // The downcasts here and below rely on every entry having been made by this toolkit.
      auto& s = static_cast<const FakeToolkit::Submenu&>(**sub);
      out.push_back(indent + "> \"" + s.text + "\"");
      // Each level adds two spaces, so an entry inside a nested submenu is indented by four.
      render_entries(s.entries, indent + "  ", out);
    } else {
      const tray::MenuItem* base = nullptr;
      if (auto* i = std::get_if<tray::ItemHandle>(&e)) base = i->get();
      if (auto* c = std::get_if<tray::CheckHandle>(&e)) base = c->get();
      const auto& item = static_cast<const Item&>(*base);
      std::string line = indent;
      if (item.is_check()) line += item.checked() ? "[x] " : "[ ] ";
      line += item.id() + " \"" + item.label() + "\"";
      if (!item.enabled()) line += " (disabled)";
      out.push_back(std::move(line));
    }
  }
}

// Searches depth first in menu order, so the first of two items with the same id wins. Submenus
// have no id and are only searched through.
std::shared_ptr<Item> find_in(const std::vector<tray::MenuEntry>& entries, std::string_view id) {
  for (const auto& e : entries) {
    if (auto* sub = std::get_if<tray::SubmenuHandle>(&e)) {
      if (auto found = find_in(static_cast<const FakeToolkit::Submenu&>(**sub).entries, id)) return found;
    } else if (auto* i = std::get_if<tray::ItemHandle>(&e)) {
      if ((*i)->id() == id) return std::static_pointer_cast<Item>(*i);
    } else if (auto* c = std::get_if<tray::CheckHandle>(&e)) {
      if ((*c)->id() == id) return std::static_pointer_cast<Item>(*c);
    }
  }
  return nullptr;
}

}  // namespace

std::vector<std::string> FakeToolkit::render() const {
  std::vector<std::string> out;
  if (tray_) render_entries(tray_->menu().entries, "", out);
  return out;
}

std::shared_ptr<FakeToolkit::Item> FakeToolkit::find(std::string_view id) const {
  if (!tray_) return nullptr;
  return find_in(tray_->menu().entries, id);
}

bool FakeToolkit::click(std::string_view id) {
  // Holding the shared pointer keeps the item, and the id handed to the handler, alive even if the
  // handler replaces the menu.
  auto item = find(id);
  if (!item || !item->enabled()) return false;
  // Flips directly rather than through set_checked(), so the click is not recorded, cannot be
  // refused, and the handler already sees the new mark.
  if (item->is_check()) item->flip();
  if (tray_->description.on_menu_event) tray_->description.on_menu_event(item->id());
  // True means the item was there and enabled, even when no handler is set.
  return true;
}

}  // namespace tessmar::testing
