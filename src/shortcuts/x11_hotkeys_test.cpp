// The program's shortcuts on a real X server: keys sent with xdotool reach
// the engine as user commands.
// GoogleTest first: X.h defines None, which its headers use as a name.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <poll.h>

#include "platform/x11/key_grabs.hpp"
#include "shortcuts/register_hotkeys.hpp"
#include "support/log_capture.hpp"
#include "support/patience.hpp"
#include "support/peer.hpp"
#include "support/platform/x11/xvfb_fixture.hpp"
#include "support/recording_engine.hpp"

namespace tessmar::shortcuts {
namespace {

using namespace std::chrono_literals;
using core::config::HotkeyAction;
using core::config::HotkeyBinding;
using platform::commands::UserCmd;

// Runs register_hotkeys over real key grabs on a shared X server. xdotool makes the key events,
// the test itself polls the grabs' descriptor in place of a main loop, and the recording engine
// collects what the handlers send.
class X11Hotkeys : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    server_ = platform::x11::testing::shared_server(&why);
    if (server_ == nullptr) TESSMAR_PEER_MISSING() << "no X server: " << why;
    if (!platform::x11::testing::find_program("xdotool")) TESSMAR_PEER_MISSING() << "xdotool is not installed";
    // The grabs ask for their descriptor to be watched; the fixture only stores it with its
    // callback, and commands() does the waiting and calling.
    auto grabs = platform::x11::X11KeyGrabs::open(server_->display(), [this](int fd, std::function<bool()> on_ready) {
      fd_ = fd;
      on_ready_ = std::move(on_ready);
      return std::function<void()>([this] { on_ready_ = nullptr; });
    });
    ASSERT_TRUE(grabs) << grabs.error();
    grabs_ = std::move(*grabs);
    config_.hotkeys = {HotkeyBinding{HotkeyAction{HotkeyAction::Toggle{}}, "Control+Alt+T", true},
                       HotkeyBinding{HotkeyAction{HotkeyAction::TempReveal{}}, "Control+Shift+V", true}};
    // Without "Custom" the reveal binding above would be skipped and its keys never grabbed.
    config_.general.reveal_modifier = "Custom";
  }

  // Waits for xdotool to exit, so the keys have been sent when it returns; a non-zero exit fails
  // the test.
  void xdotool(const std::string& args) {
    const std::string command = "DISPLAY=" + server_->display() + " xdotool " + args;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // The commands the engine got once `count` arrived.
  std::vector<UserCmd> commands(std::size_t count) {
    // The count is a total for the whole test, because got_ keeps earlier commands: the first test
    // asks for 1, then 3, then 4. At the deadline it returns what has arrived, so the caller's
    // comparison shows what is missing.
    const auto deadline = std::chrono::steady_clock::now() + tessmar::testing::kPatience;
    while (got_.size() < count && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      // Waits in slices of 50 ms so the deadline is checked even when no event comes.
      if (::poll(&p, 1, 50) > 0 && on_ready_) on_ready_();
      for (auto& c : engine_.take()) got_.push_back(std::move(c));
    }
    return got_;
  }

  platform::x11::testing::XServer* server_ = nullptr;
  std::unique_ptr<platform::x11::X11KeyGrabs> grabs_;
  int fd_ = -1;
  std::function<bool()> on_ready_;
  testing::RecordingEngine engine_;
  std::vector<UserCmd> got_;
  core::config::AppConfig config_;
};

TEST_F(X11Hotkeys, ControlAltTTogglesAndHoldingTheRevealKeyRevealsOnce) {
  register_hotkeys(*grabs_, engine_.handle(), config_);
  xdotool("key ctrl+alt+t");
  EXPECT_EQ(commands(1), std::vector<UserCmd>{UserCmd::toggle()});
  // The repeated keydown without a keyup stands for a held key: three downs of V must give one
  // temp_reveal(true), and the release one temp_reveal(false).
  xdotool("keydown ctrl+shift+v keydown v keydown v keyup v keyup ctrl+shift");
  EXPECT_EQ(commands(3),
            (std::vector<UserCmd>{UserCmd::toggle(), UserCmd::temp_reveal(true), UserCmd::temp_reveal(false)}));
  xdotool("key super+comma");
  EXPECT_EQ(commands(4).back(), UserCmd::show_main());
}

TEST_F(X11Hotkeys, AKeyAnotherProgramHoldsIsWarnedAbout) {
  testing::LogCapture logs;
  Display* other = XOpenDisplay(server_->display().c_str());
  ASSERT_NE(other, nullptr);
  // Control+Alt+T is grabbed on a second connection. X gives a key combination to one client at a
  // time, so the grab made by register_hotkeys is refused.
  XGrabKey(other, XKeysymToKeycode(other, XK_t), ControlMask | Mod1Mask, DefaultRootWindow(other), False, GrabModeAsync,
           GrabModeAsync);
  // Xlib buffers requests; without this round trip the other grab might reach the server after the
  // program's own.
  XSync(other, False);
  register_hotkeys(*grabs_, engine_.handle(), config_);
  // Closing the connection frees its grab, so it comes after the registration, and before the
  // assertions, which may return early.
  XCloseDisplay(other);
  const auto warnings = logs.messages(log::Level::Warn);
  // Exactly one warning: the settings shortcut and the reveal binding were not affected.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with(
      "hotkey 'Control+Alt+T' not registered: the shortcut 'Control+Alt+T' is taken by another program"))
      << warnings[0];
}

}  // namespace
}  // namespace tessmar::shortcuts
