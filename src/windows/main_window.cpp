/*
 * Wraps one GTK top-level window that survives being closed: once install_close_handler() has run,
 * a close only hides it and then calls the owner's callback. The constructor shows nothing; show()
 * does that. request_close() goes through the same delete event as the user's close button, so
 * both take one path.
 */
#include "windows/main_window.hpp"
#include "log/targets.hpp"

#include <gtk/gtk.h>

#include "log/log.hpp"
#include "windows/bring_forward.hpp"

namespace tessmar::windows {
namespace {}

struct MainWindow::Glue {
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    // GTK calls this from C code, which an exception must not pass through.
    try {
      self->hide();
      if (self->on_hidden_) self->on_hidden_();
    } catch (...) {
      log::error(log::targets::kLib, "close handler of window \"main\" failed");
    }
    return TRUE;  // the close is prevented
  }
};

MainWindow::MainWindow() {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), "tessmar");
  gtk_window_set_role(GTK_WINDOW(window_), kMainWindowLabel);
  gtk_window_set_default_size(GTK_WINDOW(window_), kMainWindowWidth, kMainWindowHeight);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
}

MainWindow::~MainWindow() {
  if (window_ != nullptr) gtk_widget_destroy(window_);
}

void MainWindow::install_close_handler(std::function<void()> on_hidden) {
  on_hidden_ = std::move(on_hidden);
  // A later call only replaces the callback; the connected handler reads on_hidden_ at each close.
  if (close_handler_installed_) return;
  close_handler_installed_ = true;
  g_signal_connect(window_, "delete-event", G_CALLBACK(Glue::on_delete), this);
}

void MainWindow::set_activation_policy(platform::ActivationPolicy policy) {
  policy_ = policy;
  const bool accessory = policy == platform::ActivationPolicy::Accessory;
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), accessory);
  gtk_window_set_skip_pager_hint(GTK_WINDOW(window_), accessory);
}

void MainWindow::show() { bring_forward(GTK_WINDOW(window_)); }

void MainWindow::hide() { gtk_widget_hide(window_); }

bool MainWindow::visible() const { return gtk_widget_get_visible(window_) != FALSE; }

void MainWindow::request_close() { gtk_window_close(GTK_WINDOW(window_)); }

}  // namespace tessmar::windows
