// The modifier-flags tap: key symbols to flags, and raw key events from a
// real server (keys pressed through the XTEST extension).
// GoogleTest first: X.h defines None, which its headers use as a name.
#include <gtest/gtest.h>

#include "platform/x11/event_tap.hpp"

#include <X11/keysym.h>
#include <dlfcn.h>

#include "support/peer.hpp"
#include "support/platform/x11/desktop_fixture.hpp"

namespace tessmar::platform::x11 {
namespace {

using testing::DesktopTest;

TEST(ModifierFlags, KeySymbolsMapToTheirFlags) {
  struct Case {
    KeySym sym;
    std::uint64_t flag;
  };
  const std::vector<Case> cases{
      {XK_Shift_L, kEventFlagMaskShift},
      {XK_Shift_R, kEventFlagMaskShift},
      {XK_Control_L, kEventFlagMaskControl},
      {XK_Control_R, kEventFlagMaskControl},
      {XK_Alt_L, kEventFlagMaskAlternate},
      {XK_Alt_R, kEventFlagMaskAlternate},
      {XK_Meta_L, kEventFlagMaskAlternate},
      {XK_Super_L, kEventFlagMaskCommand},
      {XK_Super_R, kEventFlagMaskCommand},
      {XK_Hyper_L, kEventFlagMaskCommand},
      {XK_a, 0},
      {XK_Caps_Lock, 0},
      {XK_ISO_Level3_Shift, 0},
      {NoSymbol, 0},
  };
  // The symbol is printed on failure, since the loop gives every case the same source position.
  for (const auto& k : cases) EXPECT_EQ(modifier_flag_for_keysym(k.sym), k.flag) << k.sym;
}

// Drives ModifierState alone, without a server. Codes 37 and 105 share the Control flag, so the
// test can tell a state kept for each key from one kept for each flag.
TEST(ModifierFlags, HeldKeysMakeTheFlags) {
  std::array<std::uint64_t, 256> key_flags{};
  key_flags[37] = kEventFlagMaskControl;
  key_flags[105] = kEventFlagMaskControl;
  key_flags[64] = kEventFlagMaskAlternate;
  key_flags[50] = kEventFlagMaskShift;
  ModifierState state;
  state.set_key_flags(key_flags);
  EXPECT_TRUE(state.update(37, true));
  EXPECT_EQ(state.flags(), kEventFlagMaskControl);
  EXPECT_TRUE(state.update(64, true));
  EXPECT_EQ(state.flags(), kEventFlagMaskControl | kEventFlagMaskAlternate);
  // Both Control keys: the flag stays until the last one is up.
  EXPECT_TRUE(state.update(105, true));
  EXPECT_TRUE(state.update(37, false));
  EXPECT_EQ(state.flags(), kEventFlagMaskControl | kEventFlagMaskAlternate);
  EXPECT_TRUE(state.update(105, false));
  EXPECT_EQ(state.flags(), kEventFlagMaskAlternate);
  // Other keys are no modifiers and change nothing.
  EXPECT_FALSE(state.update(38, true));
  // 300 lies past the 256 entries of the table, so it has to be refused before held_ is indexed.
  EXPECT_FALSE(state.update(300, true));
  EXPECT_EQ(state.flags(), kEventFlagMaskAlternate);
}

// XTEST's key injection, loaded at run time (the library ships without
// headers here); nothing when it is not installed.
using FakeKey = int (*)(Display*, unsigned int, Bool, unsigned long);
FakeKey load_fake_key() {
  // Static, so the library is opened once and never closed, which keeps the returned function
  // pointer valid for later tests.
  static void* library = dlopen("libXtst.so.6", RTLD_NOW);
  if (library == nullptr) return nullptr;
  // dlsym gives null when the symbol is absent, which SetUp treats like a missing library.
  return reinterpret_cast<FakeKey>(dlsym(library, "XTestFakeKeyEvent"));
}

class EventTapTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked for here.
    if (IsSkipped() || HasFatalFailure()) return;
    fake_key_ = load_fake_key();
    if (fake_key_ == nullptr) TESSMAR_PEER_MISSING() << "libXtst is not installed: no way to press keys";
  }

  // Presses or releases the key that carries the symbol on the server's current layout. The XSync
  // makes the server process the request before this returns, so steps reach it in the order
  // written.
  void key(KeySym sym, bool press) {
    const KeyCode code = XKeysymToKeycode(client_->display(), sym);
    // Key code 0 means that no key on the layout carries the symbol. The assertion leaves only
    // this helper, not the test that called it.
    ASSERT_NE(code, 0);
    fake_key_(client_->display(), code, press ? True : False, 0);
    XSync(client_->display(), False);
  }

  FakeKey fake_key_ = nullptr;
};

TEST_F(EventTapTest, ModifierPressesAndReleasesAreFlagsChanges) {
  std::vector<std::pair<std::uint32_t, std::uint64_t>> seen;
  auto tap = desktop_->event_taps().create_flags_changed_tap(
      [&](std::uint32_t type, std::uint64_t flags) { seen.emplace_back(type, flags); });
  ASSERT_TRUE(tap) << tap.error();
  EXPECT_FALSE((*tap)->is_enabled());
  ASSERT_TRUE((*tap)->add_to_current_run_loop());
  (*tap)->set_enabled(true);
  EXPECT_TRUE((*tap)->is_enabled());
  auto& loops = desktop_->run_loops();

  struct Step {
    KeySym sym;
    bool press;
    std::uint64_t flags;
  };
  // Each row gives the flags expected after its step, not the flag of the key moved: releasing
  // Control while Alt is down leaves Alt alone, and the last release leaves 0.
  const std::vector<Step> steps{
      {XK_Control_L, true, kEventFlagMaskControl},    {XK_Alt_L, true, kEventFlagMaskControl | kEventFlagMaskAlternate},
      {XK_Control_L, false, kEventFlagMaskAlternate}, {XK_Shift_L, true, kEventFlagMaskAlternate | kEventFlagMaskShift},
      {XK_Alt_L, false, kEventFlagMaskShift},         {XK_Shift_L, false, 0},
  };
  for (const auto& step : steps) {
    key(step.sym, step.press);
    ASSERT_EQ(loops.run_current_for(2.0), RunLoopResult::HandledSource);
    // Stops the test here because back() on an empty vector is undefined.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), (std::pair<std::uint32_t, std::uint64_t>{kEventTypeFlagsChanged, step.flags}));
  }
  // Comparing only the last entry in the loop would miss doubled reports; six steps must give
  // exactly six.
  EXPECT_EQ(seen.size(), steps.size());

  // Other keys are no flags change; nor is anything while the tap is off.
  key(XK_a, true);
  key(XK_a, false);
  // A timeout is the expected result, so this waits its full length and is kept much shorter than
  // the 2 seconds above.
  EXPECT_EQ(loops.run_current_for(0.2), RunLoopResult::TimedOut);
  (*tap)->set_enabled(false);
  // Pressed and released as a pair, so that no key is left down on the server.
  key(XK_Control_L, true);
  key(XK_Control_L, false);
  // The source still reads these events while off, but dispatch returns 0 for them, so the loop
  // does not see a handled source.
  EXPECT_EQ(loops.run_current_for(0.2), RunLoopResult::TimedOut);
  EXPECT_EQ(seen.size(), steps.size());
}

TEST_F(EventTapTest, KeysHeldBeforeTheTapCount) {
  // Pressed before the tap exists, so no event for it reaches the tap; only the initial key query
  // can find it.
  key(XK_Control_L, true);
  std::vector<std::uint64_t> seen;
  auto tap = desktop_->event_taps().create_flags_changed_tap(
      [&](std::uint32_t, std::uint64_t flags) { seen.push_back(flags); });
  ASSERT_TRUE(tap) << tap.error();
  (*tap)->add_to_current_run_loop();
  (*tap)->set_enabled(true);
  key(XK_Alt_L, true);
  EXPECT_EQ(desktop_->run_loops().run_current_for(2.0), RunLoopResult::HandledSource);
  // Both keys go up before the assertion below, which could otherwise leave the test with them
  // still down.
  key(XK_Alt_L, false);
  key(XK_Control_L, false);
  ASSERT_FALSE(seen.empty());
  // The first report comes from the Alt press, and it already has to include the Control key that
  // was down earlier.
  EXPECT_EQ(seen.front(), kEventFlagMaskControl | kEventFlagMaskAlternate);
}

// A null callback becomes an empty std::function, which is refused before a connection is opened.
TEST(EventTaps, CreationNeedsACallback) {
  log::set_stdout_enabled(false);
  std::string why;
  if (testing::shared_server(&why) == nullptr) TESSMAR_PEER_MISSING() << "cannot run a private X server: " << why;
  sim::ManualLoop loop;
  // The server is known to exist by now, so no reason string is asked for.
  auto desktop = X11Desktop::create(loop, X11Options{testing::shared_server(nullptr)->display(), {}});
  ASSERT_TRUE(desktop);
  EXPECT_FALSE((*desktop)->event_taps().create_flags_changed_tap(nullptr));
}

}  // namespace
}  // namespace tessmar::platform::x11
