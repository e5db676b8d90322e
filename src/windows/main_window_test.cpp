// Window "main" on a real X server with its window manager: hidden at start,
// closing only hides it and switches to the accessory policy, showing works
// again and again, and each time it is shown it comes to the front with the
// focus, wherever the user left it, while another window has the focus.
#include "windows/main_window.hpp"

#include <gdk/gdkx.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <ostream>

#include "support/case_names.hpp"
#include "support/web_view_fixture.hpp"

namespace tessmar::windows {
namespace {

using platform::x11::testing::Client;

// The using-declaration makes pump_until public: the leave steps in the parameter list below are
// plain lambdas, not fixture members, and call it by the class name.
class MainWindowTest : public tessmar::testing::WindowTest {
 public:
  using WindowTest::pump_until;
};

TEST_F(MainWindowTest, IsHiddenWithItsSizeAtStart) {
  MainWindow window;
  EXPECT_FALSE(window.visible());
  int w = 0;
  int h = 0;
  gtk_window_get_default_size(GTK_WINDOW(window.widget()), &w, &h);
  // The size is written out instead of taken from the header's constants, so a change to either
  // constant fails here.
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
  // The counter runs on across the rounds: the first close must bring it to 1 and the second to 2,
  // which shows that the handler still works after the window was hidden once.
  for (int round = 1; round <= 2; ++round) {
    window.set_activation_policy(platform::ActivationPolicy::Regular);
    window.show();
    // Mapping needs turns of the main loop, and request_close() needs a shown window, so the test
    // waits here first.
    ASSERT_TRUE(pump_until([&] { return gtk_widget_get_mapped(window.widget()) != FALSE; }));
    EXPECT_FALSE(gtk_window_get_skip_taskbar_hint(GTK_WINDOW(window.widget())));
    window.request_close();
    ASSERT_TRUE(pump_until([&] { return hidden == round; }));
    EXPECT_FALSE(window.visible());
    EXPECT_EQ(window.activation_policy(), platform::ActivationPolicy::Accessory);
    EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(GTK_WINDOW(window.widget())));
  }
}

// Where the user left the window before opening it again, while another
// application's window has the focus.
struct LeftCase {
  const char* name;
  // Puts the window where the case's name says. It gets the X connection, the window's X id and
  // the object itself, and returns once the change has shown or the wait has run out.
  std::function<void(Client&, Window, MainWindow&)> leave;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in LeftCase's namespace;
// without it a failure would print the struct's raw bytes.
void PrintTo(const LeftCase& left, std::ostream* os) { *os << left.name; }

class MainWindowComesForward : public MainWindowTest, public ::testing::WithParamInterface<LeftCase> {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // A skip in the base SetUp() returns from that function alone, so it has to be checked again
    // here before the display is used.
    if (IsSkipped()) return;
    client_ = std::make_unique<Client>(std::getenv("DISPLAY"));
    ASSERT_NE(client_->display(), nullptr);
    Client::WindowDescription other;
    other.klass = "Othereditor";
    other.pid = 4000010;
    other.x = 40;
    other.y = 40;
    other.width = 500;
    other.height = 400;
    other_ = client_->make_window(other);
  }

  // Runs after a skipped SetUp() too, when client_ is still null. A desktop that can't be read
  // counts as the first one, and nothing is sent.
  void TearDown() override {
    // The next test finds the first workspace shown.
    if (client_ && client_->current_desktop().value_or(0) != 0) {
      client_->send_to_manager(client_->root(), "_NET_CURRENT_DESKTOP", {0, CurrentTime});
      pump_until([&] { return client_->current_desktop().value_or(0) == 0; });
    }
  }

  // Valid only after the first show(): a GTK widget has no GDK window until it is realised.
  static Window xid(const MainWindow& window) { return GDK_WINDOW_XID(gtk_widget_get_window(window.widget())); }

  // Waits until the manager names the window active (it is shown and has the focus).
  bool comes_forward(const MainWindow& window) {
    return pump_until([&] { return client_->active() == xid(window); });
  }

  std::unique_ptr<Client> client_;
  Window other_ = None;
};

TEST_P(MainWindowComesForward, ShowingItGivesItTheFocusOnTheWorkspaceShown) {
  MainWindow window;
  // The handler does nothing, but it has to be installed: GTK's default answer to a close request
  // destroys the window, and the "Closed" case could not show it again.
  window.install_close_handler([] {});
  client_->activate(other_);
  window.show();
  ASSERT_TRUE(comes_forward(window)) << "shown at first, the window did not take the focus";

  GetParam().leave(*client_, xid(window), window);
  // For "BehindAnotherWindow" this is the step that puts the window behind, as its leave step is
  // empty. The assertion below makes sure that show() has to take the focus from another window.
  client_->activate(other_);
  ASSERT_EQ(client_->active(), other_);
  window.show();
  EXPECT_TRUE(comes_forward(window)) << "active: " << client_->active().value_or(None);
  // With the window left on workspace 1 and workspace 0 shown, taking the focus is not enough: a
  // window still on 1 fails here.
  EXPECT_EQ(client_->current_desktop(), client_->desktop_of(xid(window)));
  EXPECT_TRUE(client_->viewable(xid(window)));
}

INSTANTIATE_TEST_SUITE_P(WhereTheUserLeftIt, MainWindowComesForward,
                         ::testing::Values(LeftCase{"Closed",
                                                    [](Client& client, Window w, MainWindow& window) {
                                                      client.close(w);
                                                      // Waits for both sides, GTK's state and the X
                                                      // server's.
                                                      MainWindowTest::pump_until(
                                                          [&] { return !window.visible() && !client.viewable(w); });
                                                    }},
                                           LeftCase{"BehindAnotherWindow", [](Client&, Window, MainWindow&) {}},
                                           LeftCase{"Minimised",
                                                    [](Client& client, Window w, MainWindow&) {
                                                      XIconifyWindow(client.display(), w,
                                                                     DefaultScreen(client.display()));
                                                      XFlush(client.display());
                                                      MainWindowTest::pump_until([&] { return !client.viewable(w); });
                                                    }},
                                           LeftCase{"OnAnotherWorkspace",
                                                    [](Client& client, Window w, MainWindow&) {
                                                      // Workspaces count from 0, so 1 is the second.
                                                      client.move_to_desktop(w, 1);
                                                      MainWindowTest::pump_until([&] {
                                                        return client.desktop_of(w) == 1U && !client.viewable(w);
                                                      });
                                                    }}),
                         tessmar::testing::by_name);

}  // namespace
}  // namespace tessmar::windows
