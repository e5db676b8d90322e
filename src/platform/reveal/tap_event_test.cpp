// The tap callback: changes only, mode changes while held, and the
// tap-disabled recovery.
#include "platform/reveal/reveal_tap.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/log_capture.hpp"

namespace tessmar::platform::reveal {
namespace {

using engine_channel::PlatformMsg;

// Short names for the mask bits, so a test can write the whole modifier state of an event as an or
// of keys.
constexpr std::uint64_t Fn = kEventFlagMaskSecondaryFn;
constexpr std::uint64_t Ctrl = kEventFlagMaskControl;
constexpr std::uint64_t Alt = kEventFlagMaskAlternate;
constexpr std::uint64_t Shift = kEventFlagMaskShift;
constexpr std::uint64_t Cmd = kEventFlagMaskCommand;

// Stands in for the system tap: it remembers the last state set and counts only the calls that
// enable it, so a test can check that each disabled event led to exactly one re-enable.
class CountingTap final : public EventTap {
 public:
  void set_enabled(bool enabled) override {
    enabled_ = enabled;
    if (enabled) ++enables;
  }
  bool is_enabled() const override { return enabled_; }
  bool add_to_current_run_loop() override { return true; }
  int enables = 0;

 private:
  bool enabled_ = false;
};

// Calls the callback directly on the test's thread, with no run loop or system tap. The rig keeps
// the receiving end of the channel, the shared mode and the context, so a test can change any of
// them between events.
struct TapRig {
  TapRig(std::string_view mode_text = "Fn") : mode(shared_mode(mode_text)) {
    auto [s, r] = engine_channel::make_msg_channel();
    // Held in an optional so that a test can drop the receiver while the context still has its
    // sender.
    receiver.emplace(std::move(r));
    ctx = std::make_shared<TapContext>(std::move(s), mode, make_pressed_flag());
  }
  // `f` is the complete set of modifiers down after the change, not the one key that moved; 0
  // means all are up.
  void flags(std::uint64_t f) { on_tap_event(*ctx, kEventTypeFlagsChanged, f); }
  // The TempReveal values sent so far.
  std::vector<bool> sent() {
    std::vector<bool> out;
    // Drains the channel without waiting, so each call gives only what was sent since the call
    // before. std::get throws on any other kind of message, which fails the test.
    while (auto msg = receiver->try_receive()) {
      auto& cmd = std::get<PlatformMsg::Cmd>(msg->value).cmd;
      out.push_back(std::get<commands::UserCmd::TempReveal>(cmd.value).pressed);
    }
    return out;
  }
  std::shared_ptr<SharedMode> mode;
  std::optional<engine_channel::MsgReceiver> receiver;
  std::shared_ptr<TapContext> ctx;
};

TEST(RevealTapEvent, FnSendsOnChangeOnly) {
  TapRig rig("Fn");
  rig.flags(Fn);
  rig.flags(Fn | Shift);  // other keys while Fn stays down
  rig.flags(Fn);
  EXPECT_EQ(rig.sent(), std::vector<bool>{true});
  EXPECT_TRUE(rig.ctx->pressed->load());
  rig.flags(0);
  EXPECT_EQ(rig.sent(), std::vector<bool>{false});
  EXPECT_FALSE(rig.ctx->pressed->load());
}

TEST(RevealTapEvent, CtrlAltNeedsBothAndReleasesOnEither) {
  TapRig rig("Ctrl+Alt");
  rig.flags(Ctrl);
  EXPECT_TRUE(rig.sent().empty());
  rig.flags(Ctrl | Alt | Cmd);
  EXPECT_EQ(rig.sent(), std::vector<bool>{true});
  rig.flags(Alt);  // Control released, Option still down
  EXPECT_EQ(rig.sent(), std::vector<bool>{false});
}

TEST(RevealTapEvent, ModeChangeWhileHeldReportsARelease) {
  for (const char* next : {"Off", "Custom", "Ctrl+Shift"}) {
    TapRig rig("Fn");
    rig.flags(Fn);
    rig.mode->replace(next);
    // Fn is still down here. The release comes from this event reading the new mode, which it does
    // not satisfy: "Ctrl+Shift" lacks Shift. Replacing the mode sends nothing by itself.
    rig.flags(Fn | Ctrl | Alt);
    EXPECT_EQ(rig.sent(), (std::vector<bool>{true, false})) << next;
    rig.flags(Fn | Ctrl | Alt | Cmd);
    EXPECT_TRUE(rig.sent().empty()) << next;
  }
}

TEST(RevealTapEvent, OffAndCustomNeverPress) {
  for (const char* mode : {"Off", "Custom"}) {
    TapRig rig(mode);
    for (std::uint64_t f : {Fn, Ctrl | Alt, Ctrl | Shift, Fn | Ctrl | Alt | Shift | Cmd}) rig.flags(f);
    EXPECT_TRUE(rig.sent().empty()) << mode;
  }
}

TEST(RevealTapEvent, TapDisabledReEnablesAndReleasesEvenWhenNothingHeld) {
  log::set_stdout_enabled(false);
  testing::LogCapture logs;
  TapRig rig("Fn");
  CountingTap tap;
  rig.ctx->tap.store(&tap);

  // Nothing was pressed, yet a release is expected: events may have been lost while the tap was
  // off, so the flag alone cannot decide.
  on_tap_event(*rig.ctx, kEventTypeTapDisabledByTimeout, 0);
  EXPECT_EQ(rig.sent(), std::vector<bool>{false});
  EXPECT_EQ(tap.enables, 1);

  rig.flags(Fn);
  // The flags passed still contain Fn, but the recovery sends a release and clears the flag
  // regardless.
  on_tap_event(*rig.ctx, kEventTypeTapDisabledByUserInput, Fn);
  EXPECT_EQ(rig.sent(), (std::vector<bool>{true, false}));
  EXPECT_FALSE(rig.ctx->pressed->load());
  EXPECT_EQ(tap.enables, 2);
  // Still held after the recovery: the next event reports the press again.
  rig.flags(Fn);
  EXPECT_EQ(rig.sent(), std::vector<bool>{true});

  EXPECT_EQ(logs.messages_of(kLogTarget),
            (std::vector<std::string>{
                "reveal tap re-enabled after system disable (TapDisabledByTimeout); resync pressed state",
                "reveal tap re-enabled after system disable (TapDisabledByUserInput); resync pressed state"}));
  EXPECT_EQ(logs.messages(log::Level::Warn).size(), 2u);
}

TEST(RevealTapEvent, TapDisabledBeforeTheTapExistsOnlyReleases) {
  log::set_stdout_enabled(false);
  TapRig rig("Fn");
  // No tap was stored in the context, so there is nothing to re-enable; the release must still go
  // out.
  on_tap_event(*rig.ctx, kEventTypeTapDisabledByTimeout, 0);
  EXPECT_EQ(rig.sent(), std::vector<bool>{false});
}

TEST(RevealTapEvent, WakeClearsTheFlagSoAHeldKeyReportsAgain) {
  TapRig rig("Fn");
  rig.flags(Fn);
  rig.ctx->pressed->store(false);  // what the wake handlers do
  rig.flags(Fn);
  // Two presses with no release between them: without the cleared flag the second event would
  // count as no change.
  EXPECT_EQ(rig.sent(), (std::vector<bool>{true, true}));
}

TEST(RevealTapEvent, AFailedSendIsIgnored) {
  TapRig rig("Fn");
  rig.receiver.reset();
  rig.flags(Fn);  // no engine: nothing thrown
  // The flag follows the key even though the message was not delivered.
  EXPECT_TRUE(rig.ctx->pressed->load());
}

}  // namespace
}  // namespace tessmar::platform::reveal
