/*
 * Works out whether the desktop looks dark or light and calls back when that answer changes.
 * theme() computes the answer afresh from the portal value, GTK_THEME and GtkSettings. The GTK
 * signal handler and set_portal_scheme() both end in report_if_changed(), which compares it with
 * the last answer reported. The window's look is written to the same GTK property as the desktop's
 * preference, so the preference is kept in desktop_prefers_dark_ and a flag masks the
 * notifications this class causes itself.
 */
#include "windows/system_theme.hpp"

#include <gtk/gtk.h>

#include <cstdlib>

namespace tessmar::windows {
namespace {

bool holds_dark(std::string_view text) {
  std::string lower(text);
  for (auto& ch : lower) ch = static_cast<char>(g_ascii_tolower(ch));
  return lower.find("dark") != std::string::npos;
}

// g_object_get hands out a newly allocated string, hence the g_free; a null name becomes an empty
// string.
std::string theme_name_of(GtkSettings* settings) {
  gchar* name = nullptr;
  g_object_get(settings, "gtk-theme-name", &name, nullptr);
  std::string out = name != nullptr ? name : "";
  g_free(name);
  return out;
}

bool prefers_dark_of(GtkSettings* settings) {
  gboolean dark = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark != FALSE;
}

}  // namespace

std::optional<std::string_view> theme_of_color_scheme(unsigned value) {
  if (value == 1) return "dark";
  if (value == 2) return "light";
  return std::nullopt;
}

std::string_view theme_of_gtk(std::string_view gtk_theme_env, std::string_view theme_name, bool prefers_dark) {
  if (!gtk_theme_env.empty()) {
    // "Adwaita:DARK" splits into "Adwaita" and "DARK"; without a colon, substr(0, npos) takes the
    // whole value as the name.
    const auto colon = gtk_theme_env.find(':');
    const std::string_view name = gtk_theme_env.substr(0, colon);
    const std::string_view variant = colon == std::string_view::npos ? "" : gtk_theme_env.substr(colon + 1);
    if (holds_dark(variant) || holds_dark(name)) return "dark";
    // theme_name is left out here: GTK_THEME "Adwaita" with the theme name "Adwaita-dark" gives
    // "light".
    return prefers_dark ? "dark" : "light";
  }
  return prefers_dark || holds_dark(theme_name) ? "dark" : "light";
}

SystemTheme::SystemTheme(Changed changed) : changed_(std::move(changed)) {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings != nullptr) {
    settings_ = g_object_ref(settings);
    desktop_prefers_dark_ = prefers_dark_of(settings);
    const auto on_change = G_CALLBACK(
        +[](GObject* s, GParamSpec* spec, gpointer self) { SystemTheme::on_settings_changed(s, spec, self); });
    handlers_[0] = g_signal_connect(settings, "notify::gtk-theme-name", on_change, this);
    handlers_[1] = g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", on_change, this);
  }
  // The starting answer is stored without calling changed_.
  reported_ = std::string(theme());
}

// The handlers carry `this`, so they are disconnected while the reference still keeps the settings
// object alive.
SystemTheme::~SystemTheme() {
  if (settings_ == nullptr) return;
  for (auto handler : handlers_)
    if (handler != 0) g_signal_handler_disconnect(settings_, handler);
  g_object_unref(settings_);
}

void SystemTheme::on_settings_changed(void* settings, void* spec, void* data) {
  auto* self = static_cast<SystemTheme*>(data);
  const bool prefer_dark =
      g_str_equal(g_param_spec_get_name(static_cast<GParamSpec*>(spec)), "gtk-application-prefer-dark-theme");
  if (prefer_dark) {
    // The window's own look is ours, not the desktop's.
    if (self->setting_window_look_) return;
    self->desktop_prefers_dark_ = prefers_dark_of(GTK_SETTINGS(settings));
  }
  self->report_if_changed();
}

void SystemTheme::set_portal_scheme(std::optional<unsigned> scheme) {
  portal_scheme_ = scheme;
  report_if_changed();
}

std::string_view SystemTheme::theme() const {
  if (portal_scheme_)
    if (auto stated = theme_of_color_scheme(*portal_scheme_)) return *stated;
  if (settings_ == nullptr) return "light";
  const char* env = std::getenv("GTK_THEME");
  return theme_of_gtk(env != nullptr ? env : "", theme_name_of(GTK_SETTINGS(settings_)), desktop_prefers_dark_);
}

void SystemTheme::set_window_look(bool dark) {
  // Setting the look the window has would make GTK read its whole theme again.
  if (settings_ == nullptr || prefers_dark_of(GTK_SETTINGS(settings_)) == dark) return;
  // The notify signal runs on_settings_changed inside g_object_set, so the flag has to be up
  // before the call.
  setting_window_look_ = true;
  g_object_set(settings_, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
  setting_window_look_ = false;
}

void SystemTheme::report_if_changed() {
  const std::string now(theme());
  if (now == reported_) return;
  // Stored before the callback, so a nested report compares against the new answer.
  reported_ = now;
  if (changed_) changed_(now);
}

}  // namespace tessmar::windows
