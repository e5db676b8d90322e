#pragma once
// Window "main": the settings window, 680 x 580, created hidden before the
// set-up step. Closing it only hides it; showing it again switches to the
// regular activation policy. Linux has no Dock: the accessory policy keeps the
// window out of the task bar. Main thread only.

#include <functional>
#include <memory>

#include "platform/app_handle.hpp"

struct _GtkWidget;

namespace tessmar::windows {

inline constexpr int kMainWindowWidth = 680;
inline constexpr int kMainWindowHeight = 580;
inline constexpr const char* kMainWindowLabel = "main";

class MainWindow {
 public:
  // Needs GTK initialised with a display.
  MainWindow();
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Installs the close handler: a close request is refused, the window is
  // hidden and `on_hidden` runs (the shell switches to the accessory policy).
  void install_close_handler(std::function<void()> on_hidden);

  void set_activation_policy(platform::ActivationPolicy policy);
  platform::ActivationPolicy activation_policy() const { return policy_; }

  // Shows, unminimises and focuses the window, on the workspace the user is
  // on, past the window manager's focus-stealing prevention (it is shown at
  // the user's request: `bring_forward`).
  void show();
  void hide();
  bool visible() const;

  // Asks for the window to close, as its close button does (a shown window;
  // the request is handled on the next loop iteration).
  void request_close();

  // The GTK window, for the content that the settings window puts in it.
  _GtkWidget* widget() const { return window_; }

 private:
  struct Glue;
  _GtkWidget* window_ = nullptr;
  std::function<void()> on_hidden_;
  bool close_handler_installed_ = false;
  platform::ActivationPolicy policy_ = platform::ActivationPolicy::Regular;
};

}  // namespace tessmar::windows
