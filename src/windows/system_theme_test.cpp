/*
 * Checks the two pure functions on plain values, then a live SystemTheme against the default
 * GtkSettings. The fixture puts those shared settings into a known light state before a test and
 * back into it afterwards. Three of the live tests collect the callbacks in a vector, to compare
 * what was reported with what theme() answers; the other counts property notifications instead.
 */
#include "windows/system_theme.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/web_view_fixture.hpp"

namespace tessmar::windows {
namespace {

TEST(SystemThemeText, ThePortalStatesAPreferenceOnlyWithOneOrTwo) {
  EXPECT_EQ(theme_of_color_scheme(1), "dark");
  EXPECT_EQ(theme_of_color_scheme(2), "light");
  EXPECT_EQ(theme_of_color_scheme(0), std::nullopt);
  EXPECT_EQ(theme_of_color_scheme(7), std::nullopt);
}

TEST(SystemThemeText, GtksOwnSettingsTellWithoutAPortal) {
  struct Case {
    const char* env;
    const char* name;
    bool prefers_dark;
    const char* theme;
  };
  // The last three rows show GTK_THEME taking the place of the theme name: "Adwaita" stays light
  // beside "Adwaita-dark", yet the prefer-dark setting still turns it dark.
  for (const auto& c : std::vector<Case>{{"", "Adwaita", false, "light"},
                                         {"", "Adwaita", true, "dark"},
                                         {"", "Adwaita-dark", false, "dark"},
                                         {"", "Arc-Dark", false, "dark"},
                                         {"Adwaita:dark", "Adwaita", false, "dark"},
                                         {"Adwaita:DARK", "Adwaita", false, "dark"},
                                         {"Adwaita-dark", "Adwaita", false, "dark"},
                                         {"Adwaita", "Adwaita-dark", false, "light"},
                                         {"Adwaita", "Adwaita", true, "dark"},
                                         {"HighContrast:light", "Adwaita", false, "light"}}) {
    EXPECT_EQ(theme_of_gtk(c.env, c.name, c.prefers_dark), c.theme)
        << "GTK_THEME=" << c.env << " name=" << c.name << " prefers_dark=" << c.prefers_dark;
  }
}

// GTK on the test's X server: its settings change as the desktop's settings
// daemon changes them.
class SystemThemeFollowsGtk : public testing::WindowTest {
 protected:
  // When the base fixture skips, settings_ stays null, which TearDown checks before it touches the
  // settings.
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    settings_ = gtk_settings_get_default();
    ASSERT_NE(settings_, nullptr);
    g_object_set(settings_, "gtk-theme-name", "Adwaita", "gtk-application-prefer-dark-theme", FALSE, nullptr);
  }
  // The default settings object outlives the test, so a dark value left in it would reach the next
  // one.
  void TearDown() override {
    if (settings_ != nullptr)
      g_object_set(settings_, "gtk-theme-name", "Adwaita", "gtk-application-prefer-dark-theme", FALSE, nullptr);
  }
  GtkSettings* settings_ = nullptr;
};

// The steps give dark by name, light when the name goes back, then dark by preference, hence three
// reports. This needs GTK_THEME unset or empty, as it would override the name.
TEST_F(SystemThemeFollowsGtk, ADarkThemeOrPreferenceIsReportedAsItChanges) {
  std::vector<std::string> reported;
  SystemTheme theme([&reported](std::string_view t) { reported.emplace_back(t); });
  EXPECT_EQ(theme.theme(), "light");
  g_object_set(settings_, "gtk-theme-name", "Adwaita-dark", nullptr);
  EXPECT_EQ(theme.theme(), "dark");
  g_object_set(settings_, "gtk-theme-name", "Adwaita", nullptr);
  g_object_set(settings_, "gtk-application-prefer-dark-theme", TRUE, nullptr);
  EXPECT_EQ(theme.theme(), "dark");
  EXPECT_EQ(reported, (std::vector<std::string>{"dark", "light", "dark"}));
}

// The preference is set before the SystemTheme is built, so the constructor takes it as the
// desktop's; the later change through set_window_look() must leave that copy alone.
TEST_F(SystemThemeFollowsGtk, TheWindowsOwnLookIsNotTheDesktops) {
  g_object_set(settings_, "gtk-application-prefer-dark-theme", TRUE, nullptr);
  std::vector<std::string> reported;
  SystemTheme theme([&reported](std::string_view t) { reported.emplace_back(t); });
  EXPECT_EQ(theme.theme(), "dark");
  // The page gives the window its light theme: the desktop stays dark.
  theme.set_window_look(false);
  // Starts as TRUE so that the FALSE expected below can only come from the property.
  gboolean window_dark = TRUE;
  g_object_get(settings_, "gtk-application-prefer-dark-theme", &window_dark, nullptr);
  EXPECT_EQ(window_dark, FALSE);
  EXPECT_EQ(theme.theme(), "dark");
  EXPECT_TRUE(reported.empty());
}

// GTK reads its whole theme again whenever the preference is set, so the
// look the window has already is not set again.
TEST_F(SystemThemeFollowsGtk, TheLookTheWindowHasIsNotSetAgain) {
  int sets = 0;
  const gulong handler =
      g_signal_connect(settings_, "notify::gtk-application-prefer-dark-theme",
                       G_CALLBACK(+[](GObject*, GParamSpec*, gpointer n) { ++*static_cast<int*>(n); }), &sets);
  SystemTheme theme([](std::string_view) {});
  theme.set_window_look(false);
  // SetUp left the preference FALSE, so asking for a light look returns early; of the two dark
  // calls only the first writes.
  EXPECT_EQ(sets, 0);
  theme.set_window_look(true);
  theme.set_window_look(true);
  EXPECT_EQ(sets, 1);
  // The handler points at the local `sets`, so it must go before the test returns.
  g_signal_handler_disconnect(settings_, handler);
}

// The GTK name makes the starting answer dark, which is not reported. Value 2 then overrides it
// with light, and 0 lets GTK's dark through again, giving two reports.
TEST_F(SystemThemeFollowsGtk, APortalsPreferenceComesFirst) {
  g_object_set(settings_, "gtk-theme-name", "Adwaita-dark", nullptr);
  std::vector<std::string> reported;
  SystemTheme theme([&reported](std::string_view t) { reported.emplace_back(t); });
  theme.set_portal_scheme(2u);
  EXPECT_EQ(theme.theme(), "light");
  theme.set_portal_scheme(0u);  // no preference: GTK tells
  EXPECT_EQ(theme.theme(), "dark");
  EXPECT_EQ(reported, (std::vector<std::string>{"light", "dark"}));
}

}  // namespace
}  // namespace tessmar::windows
