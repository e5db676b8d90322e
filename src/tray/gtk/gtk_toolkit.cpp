/*
 * Turns menu entries into GTK widgets and shows them through an indicator. Items and submenus are
 * plain models; widgets appear only when make_menu constructs a GtkMenuImpl, which walks the
 * entries and has each ItemImpl bind a new widget. A click travels back: the activate signal
 * reaches the ItemImpl, which looks up the menu of the clicked widget and calls the handler that
 * TrayIconImpl placed there. A menu no tray icon shows still updates its marks but reports
 * nothing.
 */
#include "tray/gtk/gtk_toolkit.hpp"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include "log/log.hpp"
#include "log/targets.hpp"

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

namespace tessmar::tray::gtk {
namespace {

class GtkMenuImpl;

// One widget showing an item, in one menu.
struct Binding {
  GtkWidget* widget = nullptr;
  // Signal handler id, needed to block the handler during programmatic changes and to disconnect
  // it in forget().
  gulong activate_id = 0;
  // Not owned; it stays valid because the menu's destructor removes the binding through forget().
  GtkMenuImpl* menu = nullptr;
};

// Serves plain and check items alike, told apart by is_check_. It must be held by a shared_ptr,
// since on_activate calls shared_from_this.
class ItemImpl final : public CheckItem, public std::enable_shared_from_this<ItemImpl> {
 public:
  ItemImpl(std::string id, std::string text, bool enabled, bool is_check, bool checked)
      : id_(std::move(id)), text_(std::move(text)), enabled_(enabled), is_check_(is_check), checked_(checked) {}

  const std::string& id() const override { return id_; }
  Result<std::string> text() const override { return text_; }
  Result<void> set_text(std::string_view text) override {
    text_ = text;
    // Updates the widgets that exist now; widgets made later read text_ in make_widget.
    for (auto& b : bindings_) gtk_menu_item_set_label(GTK_MENU_ITEM(b.widget), text_.c_str());
    return {};
  }
  Result<bool> is_checked() const override {
    if (!is_check_) return fail("not a check item: " + id_);
    return checked_;
  }
  Result<void> set_checked(bool checked) override {
    if (!is_check_) return fail("not a check item: " + id_);
    checked_ = checked;
    mark_widgets(nullptr);
    return {};
  }

  // A new widget for a menu; the menu calls forget() before it is destroyed.
  GtkWidget* make_widget(GtkMenuImpl* menu);
  // Disconnects before erasing, because the signal carries a raw pointer to this item. An unknown
  // widget is ignored.
  void forget(GtkWidget* widget) {
    auto it = std::find_if(bindings_.begin(), bindings_.end(), [&](const Binding& b) { return b.widget == widget; });
    if (it == bindings_.end()) return;
    g_signal_handler_disconnect(it->widget, it->activate_id);
    bindings_.erase(it);
  }

 private:
  static void on_activate(GtkMenuItem* widget, gpointer data);

  // Sets the mark on every widget but `except` without firing their activate handler.
  void mark_widgets(GtkWidget* except) {
    for (auto& b : bindings_) {
      if (b.widget == except) continue;
      // Changing the mark makes GTK emit "activate". Unblocked, that would run on_activate and
      // report a click the user never made.
      g_signal_handler_block(b.widget, b.activate_id);
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(b.widget), checked_ ? TRUE : FALSE);
      g_signal_handler_unblock(b.widget, b.activate_id);
    }
  }

  std::string id_;
  std::string text_;
  bool enabled_;
  bool is_check_;
  bool checked_;
  // One entry for each widget showing the item, so an item placed in two menus has two.
  std::vector<Binding> bindings_;
};

// Only a description without widgets, so the same submenu can go into several menus; fill() builds
// a new child menu each time.
class SubmenuImpl final : public Submenu {
 public:
  SubmenuImpl(std::string text, bool enabled, std::vector<MenuEntry> entries)
      : text(std::move(text)), enabled(enabled), entries(std::move(entries)) {}
  std::string text;
  bool enabled;
  std::vector<MenuEntry> entries;
};

// A GTK menu made from entries; owns its widgets and holds its items.
class GtkMenuImpl final : public Menu {
 public:
  // The parameter is moved into entries_ first, which is why fill() reads the member. Showing
  // comes last because GTK creates widgets hidden.
  explicit GtkMenuImpl(std::vector<MenuEntry> entries) : entries_(std::move(entries)) {
    root_ = GTK_MENU(gtk_menu_new());
    // Takes a reference of its own, so root_ remains a valid object until the destructor's unref,
    // even after gtk_widget_destroy.
    g_object_ref_sink(root_);
    fill(GTK_MENU_SHELL(root_), entries_);
    gtk_widget_show_all(GTK_WIDGET(root_));
  }
  ~GtkMenuImpl() override {
    // The items can outlive this menu. Without forget() before the destroy, a later set_text or
    // set_checked would touch dead widgets.
    for (auto& [item, widget] : items_) item->forget(widget);
    gtk_widget_destroy(GTK_WIDGET(root_));
    g_object_unref(root_);
  }
  GtkMenu* root() const { return root_; }
  MenuEventHandler* handler = nullptr;  // of the tray icon showing this menu

 private:
  // Calls itself for submenus and collects items of every depth in the one items_ list, so the
  // destructor reaches them all.
  void fill(GtkMenuShell* shell, const std::vector<MenuEntry>& entries) {
    for (const auto& e : entries) {
      GtkWidget* w = nullptr;
      if (std::holds_alternative<Separator>(e)) {
        w = gtk_separator_menu_item_new();
      } else if (auto* s = std::get_if<SubmenuHandle>(&e)) {
        // Entries must come from this toolkit: this cast and the one to ItemImpl below rely on it.
        auto& sub = static_cast<const SubmenuImpl&>(**s);
        w = gtk_menu_item_new_with_label(sub.text.c_str());
        gtk_widget_set_sensitive(w, sub.enabled ? TRUE : FALSE);
        GtkWidget* child = gtk_menu_new();
        fill(GTK_MENU_SHELL(child), sub.entries);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), child);
      } else {
        // Plain and check handles are different variant alternatives but both point to an
        // ItemImpl, so they meet in the common base before the cast down.
        std::shared_ptr<MenuItem> base;
        if (auto* i = std::get_if<ItemHandle>(&e)) base = *i;
        if (auto* c = std::get_if<CheckHandle>(&e)) base = *c;
        auto item = std::static_pointer_cast<ItemImpl>(base);
        w = item->make_widget(this);
        items_.emplace_back(item, w);
      }
      gtk_menu_shell_append(shell, w);
    }
  }

  std::vector<MenuEntry> entries_;
  GtkMenu* root_ = nullptr;
  // Shared ownership keeps each item alive as long as its widgets, whose signals hold a raw
  // pointer to it.
  std::vector<std::pair<std::shared_ptr<ItemImpl>, GtkWidget*>> items_;
};

GtkWidget* ItemImpl::make_widget(GtkMenuImpl* menu) {
  GtkWidget* w =
      is_check_ ? gtk_check_menu_item_new_with_label(text_.c_str()) : gtk_menu_item_new_with_label(text_.c_str());
  // The starting mark is set before the signal is connected, so building a menu with a checked
  // item does not fire on_activate.
  if (is_check_) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w), checked_ ? TRUE : FALSE);
  gtk_widget_set_sensitive(w, enabled_ ? TRUE : FALSE);
  Binding b{w, 0, menu};
  b.activate_id = g_signal_connect(w, "activate", G_CALLBACK(&ItemImpl::on_activate), this);
  bindings_.push_back(b);
  return w;
}

void ItemImpl::on_activate(GtkMenuItem* widget, gpointer data) {
  auto* self = static_cast<ItemImpl*>(data);
  // The handler may replace the menu and drop the last other reference to this item; this one
  // keeps it, and the id passed to the handler, alive until the return.
  auto keep = self->shared_from_this();
  GtkMenuImpl* menu = nullptr;
  // The same item may sit in several menus, so the clicked widget tells which menu's handler is to
  // hear of it.
  for (auto& b : self->bindings_) {
    if (b.widget == GTK_WIDGET(widget)) menu = b.menu;
  }
  if (self->is_check_) {
    // GTK flipped this widget's mark before the handlers ran; the item and its other widgets follow.
    self->checked_ = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget)) != FALSE;
    self->mark_widgets(GTK_WIDGET(widget));
  }
  // The handler pointer is null while no tray icon shows the menu, and the handler it points to
  // may itself be empty.
  if (menu != nullptr && menu->handler != nullptr && *menu->handler) (*menu->handler)(self->id_);
}

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

// Whether a panel's watcher is on the session bus; registers `item_path` with
// it when `register_path` is given. False when either call fails.
bool call_watcher(const char* register_path) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return false;
  // Asks the bus itself, which answers without starting the watcher. The wait is synchronous and
  // capped at 500 ms; no reply leaves `owned` FALSE.
  GVariant* reply =
      g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "NameHasOwner", g_variant_new("(s)", kWatcherName), G_VARIANT_TYPE("(b)"),
                                  G_DBUS_CALL_FLAGS_NONE, 500, nullptr, nullptr);
  gboolean owned = FALSE;
  if (reply != nullptr) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  if (owned && register_path != nullptr) {
    GError* error = nullptr;
    reply = g_dbus_connection_call_sync(bus, kWatcherName, "/StatusNotifierWatcher", kWatcherName,
                                        "RegisterStatusNotifierItem", g_variant_new("(s)", register_path), nullptr,
                                        G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, &error);
    if (reply == nullptr) {
      log::warn(log::targets::kLib, "tray icon: the panel refused the icon: {}",
                error != nullptr ? error->message : "unknown error");
      g_clear_error(&error);
      // From here `owned` carries the function's result, so a refused registration returns false
      // although a watcher is present.
      owned = FALSE;
    } else {
      g_variant_unref(reply);
    }
  }
  g_object_unref(bus);
  return owned != FALSE;
}

// The object path the indicator exports its item at: the id with every
// character other than a letter or digit made "_".
std::string item_path(std::string_view id) {
  // For example, "tessmar-tray" gives "/org/ayatana/NotificationItem/tessmar_tray". The loop goes
  // byte by byte, so a character of two UTF-8 bytes becomes two underscores.
  std::string path = "/org/ayatana/NotificationItem/";
  for (char c : id) path += g_ascii_isalnum(c) ? c : '_';
  return path;
}

// The tray icon: an indicator showing the current menu. The indicator takes
// its bus connection and notices the panel's watcher in two unordered steps;
// when the watcher is noticed first, the indicator exports its item but
// never registers it. So a second after it was made, an indicator that is
// not connected while a watcher is present is registered from here.
class TrayIconImpl final : public TrayIcon {
 public:
  TrayIconImpl(const std::string& id, const std::string& icon_name, const std::filesystem::path& icon_dir,
               MenuEventHandler handler)
      : path_(item_path(id)), handler_(std::move(handler)) {
    indicator_ = app_indicator_new_with_path(id.c_str(), icon_name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                             icon_dir.c_str());
    // The timer holds a raw pointer to this object, so the destructor has to remove it if it has
    // not run yet.
    if (indicator_ != nullptr) check_source_ = g_timeout_add(kCheckDelayMs, &TrayIconImpl::on_check, this);
  }
  ~TrayIconImpl() override {
    if (check_source_ != 0) g_source_remove(check_source_);
    // The menu may be held elsewhere and outlive the icon; clearing the pointer keeps it from
    // calling a handler that is gone.
    if (current_) current_->handler = nullptr;
    if (indicator_ != nullptr) g_object_unref(indicator_);
  }
  Result<void> set_menu(MenuHandle menu) override {
    // A null menu or one of another class gives null here and is refused before anything changes.
    auto impl = std::dynamic_pointer_cast<GtkMenuImpl>(menu);
    if (!impl) return fail("not a menu of this toolkit");
    impl->handler = &handler_;
    app_indicator_set_menu(indicator_, impl->root());
    // Setting the current menu again must not clear the handler just placed on it, hence the
    // comparison.
    if (current_ && current_ != impl) current_->handler = nullptr;
    // Assigned last, since this may destroy the old menu and its widgets; by now the indicator
    // already has the new root.
    current_ = std::move(impl);
    return {};
  }
  bool has_indicator() const { return indicator_ != nullptr; }
  // Panels open the indicator's menu on any click.
  void show() { app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE); }

 private:
  static constexpr guint kCheckDelayMs = 1000;

  static gboolean on_check(gpointer data) {
    auto* self = static_cast<TrayIconImpl*>(data);
    // The source ends with this call, so its id is cleared to keep the destructor from removing a
    // source that no longer exists.
    self->check_source_ = 0;
    gboolean connected = FALSE;
    g_object_get(self->indicator_, "connected", &connected, nullptr);
    // With nullptr, call_watcher only asks whether a watcher is there; the second call below does
    // the registering.
    if (!connected && call_watcher(nullptr)) {
      log::debug(log::targets::kLib, "tray icon: registering {} with the panel", self->path_);
      (void)call_watcher(self->path_.c_str());
    }
    return G_SOURCE_REMOVE;
  }

  std::string path_;
  AppIndicator* indicator_ = nullptr;
  // Shown menus store this member's address, so it has to stay in place for the life of the icon.
  MenuEventHandler handler_;
  std::shared_ptr<GtkMenuImpl> current_;
  guint check_source_ = 0;
};

struct PixbufDeleter {
  void operator()(GdkPixbuf* p) const { g_object_unref(p); }
};
using PixbufPtr = std::unique_ptr<GdkPixbuf, PixbufDeleter>;

Result<void> write_png(const RgbaImage& image, const std::filesystem::path& file) {
  // The byte count must match exactly, for example 8 for a 2 x 1 image, because the pixbuf reads
  // by width and height alone. Widening to size_t first keeps the product from being computed in
  // 32 bits.
  if (image.width == 0 || image.height == 0 || image.rgba.size() != std::size_t{image.width} * image.height * 4) {
    return fail("tray icon: the image has no pixels");
  }
  // g_bytes_new copies the pixels, so the pixbuf does not depend on the caller's image. The pixbuf
  // takes its own reference to the bytes, which lets the local one go right after.
  auto* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
  // Eight bits per channel with alpha, and rows of width x 4 bytes without padding.
  PixbufPtr pixbuf(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                             static_cast<int>(image.height), static_cast<int>(image.width * 4)));
  g_bytes_unref(bytes);
  GError* error = nullptr;
  if (!gdk_pixbuf_save(pixbuf.get(), file.c_str(), "png", &error, nullptr)) {
    std::string text = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return fail("tray icon: cannot write " + file.string() + ": " + text);
  }
  return {};
}

// Opens the session bus the indicator then takes (GLib keeps one per
// process). Opened here, before the indicator asks for it without waiting,
// the indicator finds it ready; without it, the icon falls back to the
// older system tray.
void open_session_bus() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    log::warn(log::targets::kLib, "tray icon: no session bus ({}); the older system tray is used",
              error != nullptr ? error->message : "unknown error");
    g_clear_error(&error);
    return;
  }
  g_object_unref(bus);  // GLib's own reference keeps it open
}

}  // namespace

std::filesystem::path default_icon_dir() {
  const char* runtime = g_get_user_runtime_dir();
  return std::filesystem::path(runtime != nullptr ? runtime : g_get_user_cache_dir()) / "com.tessmar.app";
}

GtkToolkit::GtkToolkit(std::filesystem::path icon_dir, std::optional<ThemedIcon> themed)
    : icon_dir_(std::move(icon_dir)), themed_(std::move(themed)) {}
GtkToolkit::~GtkToolkit() = default;

// With is_check false, is_checked and set_checked return an error for the item.
Result<ItemHandle> GtkToolkit::make_item(std::string id, std::string text, bool enabled) {
  return std::make_shared<ItemImpl>(std::move(id), std::move(text), enabled, false, false);
}

Result<CheckHandle> GtkToolkit::make_check_item(std::string id, std::string text, bool enabled, bool checked) {
  return std::make_shared<ItemImpl>(std::move(id), std::move(text), enabled, true, checked);
}

Result<SubmenuHandle> GtkToolkit::make_submenu(std::string text, bool enabled, std::vector<MenuEntry> entries) {
  return std::make_shared<SubmenuImpl>(std::move(text), enabled, std::move(entries));
}

Result<MenuHandle> GtkToolkit::make_menu(std::vector<MenuEntry> entries) {
  return std::make_shared<GtkMenuImpl>(std::move(entries));
}

Result<void> GtkToolkit::make_tray_icon(TrayIconDescription description) {
  // Tested before the image is written, so a second icon with the same id cannot overwrite the
  // first one's file.
  if (trays_.contains(description.id)) return fail("tray icon " + description.id + " exists already");
  std::string icon_name;
  std::filesystem::path theme_path;
  if (themed_) {
    icon_name = themed_->name;
    theme_path = themed_->themes_dir;
  } else {
    std::error_code ec;
    std::filesystem::create_directories(icon_dir_, ec);
    if (ec) return fail("tray icon: cannot create " + icon_dir_.string() + ": " + ec.message());
    // Id "tessmar-tray" gives the name "tessmar-tray-icon" and the file "tessmar-tray-icon.png".
    // The indicator gets the name without its extension, plus the folder to search.
    icon_name = description.id + "-icon";
    theme_path = icon_dir_;
    // The image has to be on disk before the indicator that names it is shown.
    if (auto r = write_png(description.icon, icon_dir_ / (icon_name + ".png")); !r) return r;
  }
  open_session_bus();

  // Only the event handler is moved out of the description; its id and menu are still needed
  // below.
  auto icon =
      std::make_shared<TrayIconImpl>(description.id, icon_name, theme_path, std::move(description.on_menu_event));
  if (!icon->has_indicator()) return fail("tray icon: the indicator cannot be created");
  // The icon enters trays_ only after every step has succeeded, so a failure here destroys it and
  // leaves the id free for another try.
  if (auto r = icon->set_menu(description.menu); !r) return r;
  icon->show();
  trays_.emplace(description.id, std::move(icon));
  return {};
}

std::shared_ptr<TrayIcon> GtkToolkit::tray_icon_by_id(std::string_view id) {
  // The map's transparent std::less<> lets a string_view be looked up without building a string.
  auto it = trays_.find(id);
  return it == trays_.end() ? nullptr : it->second;
}

std::optional<RgbaImage> GtkToolkit::default_window_icon() {
  GList* icons = gtk_window_get_default_icon_list();
  if (icons == nullptr) return std::nullopt;
  // The largest of the icons.
  GdkPixbuf* best = nullptr;
  for (GList* l = icons; l != nullptr; l = l->next) {
    auto* p = GDK_PIXBUF(l->data);
    // Compares width only; among equally wide icons the first stays. The list is not empty here,
    // so `best` ends up set.
    if (best == nullptr || gdk_pixbuf_get_width(p) > gdk_pixbuf_get_width(best)) best = p;
  }
  // Frees only the list nodes. The pixbufs still belong to GTK, so `best` remains usable.
  g_list_free(icons);
  // Makes a copy that has an alpha channel whether or not the source had one, so each pixel below
  // is four bytes. FALSE means no colour is turned transparent.
  PixbufPtr rgba(gdk_pixbuf_add_alpha(best, FALSE, 0, 0, 0));
  if (!rgba) return std::nullopt;
  RgbaImage image;
  image.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(rgba.get()));
  image.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(rgba.get()));
  const int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const guint8* pixels = gdk_pixbuf_read_pixels(rgba.get());
  for (std::uint32_t y = 0; y < image.height; ++y) {
    // Rows may be padded, so each starts at y x stride, while only width x 4 bytes are copied; the
    // result is tightly packed, as write_png expects.
    const guint8* row = pixels + static_cast<std::size_t>(y) * stride;
    image.rgba.insert(image.rgba.end(), row, row + image.width * 4);
  }
  return image;
}

}  // namespace tessmar::tray::gtk
