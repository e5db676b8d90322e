// Global shortcuts through passive key grabs, with keys sent by xdotool.
// GoogleTest first: X.h defines None, which its headers use as a name.
#include <gtest/gtest.h>

#include "platform/x11/key_grabs.hpp"

#include <X11/keysym.h>
#include <poll.h>

#include "platform/x11/errors.hpp"
#include "support/peer.hpp"
#include "support/platform/x11/xvfb_fixture.hpp"

namespace tessmar::platform::x11 {
namespace {

using namespace std::chrono_literals;
using shortcuts::ShortcutState;

// Takes the main loop's place: SetUp() keeps the descriptor and callback that open() gives to the
// watcher, and pump_until() polls the one and calls the other. Handlers made by recorder() append
// to events_, which the tests compare.
class KeyGrabsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    server_ = testing::shared_server(&why);
    if (server_ == nullptr) TESSMAR_PEER_MISSING() << "no X server: " << why;
    if (!testing::find_program("xdotool")) TESSMAR_PEER_MISSING() << "xdotool is not installed";
    auto grabs = X11KeyGrabs::open(server_->display(), [this](int fd, std::function<bool()> on_ready) {
      fd_ = fd;
      on_ready_ = std::move(on_ready);
      return std::function<void()>([this] { on_ready_ = nullptr; });
    });
    ASSERT_TRUE(grabs) << grabs.error();
    grabs_ = std::move(*grabs);
  }

  // Runs xdotool with its arguments on the test's server.
  void xdotool(const std::string& args) {
    const std::string command = "DISPLAY=" + server_->display() + " xdotool " + args;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // Handles key events until `count` were recorded.
  bool pump_until(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + testing::kPatience;
    // The count is the total since the test began, not the number of new events. One callback can
    // record several, so events_ may end up longer than asked for.
    while (events_.size() < count) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      pollfd p{fd_, POLLIN, 0};
      // The wait is cut into 50 ms pieces so that the deadline is checked even when no event
      // comes.
      if (::poll(&p, 1, 50) > 0 && on_ready_) on_ready_();
    }
    return true;
  }

  shortcuts::ShortcutHandler recorder() {
    return [this](std::string_view accelerator, ShortcutState state) {
      // Copied, as the view points at a string local to dispatch().
      events_.emplace_back(std::string(accelerator), state);
    };
  }

  testing::XServer* server_ = nullptr;
  std::unique_ptr<X11KeyGrabs> grabs_;
  int fd_ = -1;
  std::function<bool()> on_ready_;
  std::vector<std::pair<std::string, ShortcutState>> events_;
};

TEST_F(KeyGrabsTest, AGrabbedKeyGivesOnePressAndOneReleaseWhateverTheLocks) {
  ASSERT_TRUE(grabs_->register_shortcut("Control+Alt+T", recorder()));
  xdotool("key ctrl+alt+t");
  ASSERT_TRUE(pump_until(2));
  // The handler gets the text as it was registered, not xdotool's spelling.
  EXPECT_EQ(events_[0], std::pair(std::string("Control+Alt+T"), ShortcutState::Pressed));
  EXPECT_EQ(events_[1], std::pair(std::string("Control+Alt+T"), ShortcutState::Released));
  // With Caps Lock on the grab still holds.
  xdotool("key Caps_Lock key ctrl+alt+t key Caps_Lock");
  // Two events from before and two new ones; Caps_Lock itself is not grabbed and adds none.
  ASSERT_TRUE(pump_until(4));
  EXPECT_EQ(events_[2].second, ShortcutState::Pressed);
}

TEST_F(KeyGrabsTest, HoldingAKeyThatRepeatsIsOnePressAndOneRelease) {
  ASSERT_TRUE(grabs_->register_shortcut("Control+Shift+R", recorder()));
  // Two presses without a release in between, as auto-repeat sends them.
  xdotool("keydown ctrl+shift+r keydown r keydown r keyup r keyup ctrl+shift");
  ASSERT_TRUE(pump_until(2));
  // The whole list is compared: had a repeated press been passed on, the second entry would be
  // Pressed. The second keyup finds the grab no longer pressed and adds nothing.
  EXPECT_EQ(events_,
            (std::vector<std::pair<std::string, ShortcutState>>{{"Control+Shift+R", ShortcutState::Pressed},
                                                                {"Control+Shift+R", ShortcutState::Released}}));
}

TEST_F(KeyGrabsTest, AShortcutWithoutAModifierIsRefusedExceptFunctionKeys) {
  EXPECT_EQ(grabs_->register_shortcut("T", recorder()).error(), "a global shortcut needs a modifier");
  // Without modifiers the mask is 0, so the lock variants alone are grabbed.
  ASSERT_TRUE(grabs_->register_shortcut("F9", recorder()));
  xdotool("key F9");
  ASSERT_TRUE(pump_until(2));
  EXPECT_EQ(events_[0].first, "F9");
}

TEST_F(KeyGrabsTest, FunctionKeysAndTheMinusKeyByNameAreGrabbedAndUnreadableKeysRefused) {
  // This number does not fit in 32 bits, and 25 below is the first one past the range. Both
  // messages come from the parser and are passed on by register_shortcut().
  EXPECT_EQ(grabs_->register_shortcut("Control+F99999999999", recorder()).error(),
            "the shortcut 'Control+F99999999999' has an unknown key 'F99999999999' (function keys are F1 to F24)");
  EXPECT_EQ(grabs_->register_shortcut("F25", recorder()).error(),
            "the shortcut 'F25' has an unknown key 'F25' (function keys are F1 to F24)");
  ASSERT_TRUE(grabs_->register_shortcut("Shift+F12", recorder()));
  // keysym_of() knows this key only as "-", so the grab depends on the parser turning the name
  // Minus into it.
  ASSERT_TRUE(grabs_->register_shortcut("Control+Minus", recorder()));
  xdotool("key shift+F12 key ctrl+minus");
  ASSERT_TRUE(pump_until(4));
  EXPECT_EQ(events_[0], std::pair(std::string("Shift+F12"), ShortcutState::Pressed));
  // Entries 0 and 1 are the press and release of Shift+F12, so the second shortcut starts at 2.
  EXPECT_EQ(events_[2], std::pair(std::string("Control+Minus"), ShortcutState::Pressed));
}

TEST_F(KeyGrabsTest, AKeyAnotherProgramGrabbedIsRefusedAndUnregisterAllReleasesEveryGrab) {
  Display* other = XOpenDisplay(server_->display().c_str());
  ASSERT_NE(other, nullptr);
  const int code = XKeysymToKeycode(other, XK_k);
  // Only the combination without locks is taken. The other variants are still free, yet the one
  // conflict must refuse the whole shortcut.
  XGrabKey(other, code, ControlMask | Mod1Mask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
  // Requests of two connections have no fixed order between them; the round trip makes sure this
  // grab is in place before the next registration.
  XSync(other, False);
  auto taken = grabs_->register_shortcut("Control+Alt+K", recorder());
  ASSERT_FALSE(taken);
  EXPECT_TRUE(taken.error().starts_with("the shortcut 'Control+Alt+K' is taken by another program")) << taken.error();
  XCloseDisplay(other);

  ASSERT_TRUE(grabs_->register_shortcut("Control+Alt+J", recorder()));
  // Another spelling of the same keycode and modifiers, refused from the list of grabs without
  // asking the server.
  EXPECT_EQ(grabs_->register_shortcut("ctrl+alt+j", recorder()).error(),
            "the shortcut 'ctrl+alt+j' is already registered");
  grabs_->unregister_all();
  // Released: another program can grab it now.
  Display* later = XOpenDisplay(server_->display().c_str());
  ASSERT_NE(later, nullptr);
  {
    // A combination still held would come back as BadAccess, which sync_ok() waits for and
    // reports.
    ErrorTrap trap(later);
    XGrabKey(later, XKeysymToKeycode(later, XK_j), ControlMask | Mod1Mask, DefaultRootWindow(later), False,
             GrabModeAsync, GrabModeAsync);
    EXPECT_TRUE(trap.sync_ok());
  }
  XCloseDisplay(later);
}

}  // namespace
}  // namespace tessmar::platform::x11
