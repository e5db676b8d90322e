#pragma once
// The desktop's appearance, "dark" or "light", as the page's
// "host:get_system_theme" and "host:system-theme-changed" report it: the
// appearance portal's colour scheme where the portal states a preference,
// else GTK's own settings (the theme GTK_THEME names, the desktop's
// prefer-dark setting, a theme name that holds "dark"), followed as they
// change. The window's own light or dark look, which the page sets through
// the same GTK setting, is never taken for the desktop's. Main thread.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tessmar::windows {

// "dark" or "light" from the portal's colour-scheme value: 1 prefers dark, 2
// prefers light; 0 (no preference) and other values state nothing.
std::optional<std::string_view> theme_of_color_scheme(unsigned value);

// "dark" or "light" from GTK's settings: GTK_THEME's value (`gtk_theme_env`,
// "Name" or "Name:variant"; empty when unset) with the variant "dark" or a
// name holding "dark"; else the desktop's prefer-dark setting; else, without
// GTK_THEME, a `theme_name` holding "dark" ("Adwaita-dark"). Letter case is
// ignored.
std::string_view theme_of_gtk(std::string_view gtk_theme_env, std::string_view theme_name, bool prefers_dark);

class SystemTheme {
 public:
  using Changed = std::function<void(std::string_view theme)>;

  // Reads GTK's settings now, before the page gives the window its own look;
  // `changed` (may be empty) hears every change of the answer.
  explicit SystemTheme(Changed changed = {});
  ~SystemTheme();
  SystemTheme(const SystemTheme&) = delete;
  SystemTheme& operator=(const SystemTheme&) = delete;

  // The portal's last colour-scheme value; none when no portal answers.
  void set_portal_scheme(std::optional<unsigned> scheme);
  // The desktop's appearance now.
  std::string_view theme() const;
  // Gives the program's windows a dark or a light look (GTK's prefer-dark
  // setting), which does not count as the desktop's.
  void set_window_look(bool dark);

 private:
  static void on_settings_changed(void* settings, void* spec, void* self);
  void report_if_changed();

  Changed changed_;
  void* settings_ = nullptr;  // the default GtkSettings, when GTK has a display
  unsigned long handlers_[2] = {0, 0};
  bool desktop_prefers_dark_ = false;
  bool setting_window_look_ = false;
  std::optional<unsigned> portal_scheme_;
  std::string reported_;
};

}  // namespace tessmar::windows
