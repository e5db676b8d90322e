// Window "main" on a real X server: hidden at start, closing only hides it
// and switches to the accessory policy, showing works again and again.
#include "windows/main_window.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "support/web_view_fixture.hpp"

namespace tessmar::windows {
namespace {

class MainWindowTest : public tessmar::testing::WindowTest {};

TEST_F(MainWindowTest, IsHiddenWithItsSizeAtStart) {
  MainWindow window;
  EXPECT_FALSE(window.visible());
  int w = 0;
  int h = 0;
  gtk_window_get_default_size(GTK_WINDOW(window.widget()), &w, &h);
  EXPECT_EQ(w, 680);
  EXPECT_EQ(h, 580);
}

TEST_F(MainWindowTest, ClosingHidesItAndShowingWorksAgain) {
  MainWindow window;
  int hidden = 0;
  window.install_close_handler([&] {
    ++hidden;
    window.set_activation_policy(platform::ActivationPolicy::Accessory);
  });
  for (int round = 1; round <= 2; ++round) {
    window.set_activation_policy(platform::ActivationPolicy::Regular);
    window.show();
    ASSERT_TRUE(pump_until([&] { return gtk_widget_get_mapped(window.widget()) != FALSE; }));
    EXPECT_FALSE(gtk_window_get_skip_taskbar_hint(GTK_WINDOW(window.widget())));
    window.request_close();
    ASSERT_TRUE(pump_until([&] { return hidden == round; }));
    EXPECT_FALSE(window.visible());
    EXPECT_EQ(window.activation_policy(), platform::ActivationPolicy::Accessory);
    EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(GTK_WINDOW(window.widget())));
  }
}

}  // namespace
}  // namespace tessmar::windows
