// The modifier-tap thread on the simulated desktop: start, presses reaching
// the engine channel, recovery after the system switched the tap off, and a
// tap that cannot be created.
#include "platform/reveal/reveal_tap.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "support/log_capture.hpp"
#include "support/patience.hpp"
#include "support/platform/sim/manual_loop.hpp"
#include "support/platform/sim/sim_desktop.hpp"

namespace tessmar::platform::reveal {
namespace {

using namespace std::chrono_literals;
using engine_channel::PlatformMsg;

// Waits (bounded) until the condition holds.
template <class F>
bool eventually(F condition, std::chrono::milliseconds limit = tessmar::testing::kPatience) {
  const auto until = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so even a limit of zero gives it one try.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Members are destroyed in reverse order, so the loop outlives the simulated desktop built on it,
// and the log capture, declared first, outlives them both.
struct Rig {
  Rig() {
    log::set_stdout_enabled(false);
    auto [s, r] = engine_channel::make_msg_channel();
    sender.emplace(std::move(s));
    receiver.emplace(std::move(r));
  }
  ~Rig() {
    // The tap thread works on a reference to `sim`, so it has to end before the members go. The
    // shutdown ends its run loop and the wait confirms that the thread is done.
    sim.shutdown();
    // Empty when a test stopped before it stored the result of start().
    if (tap) {
      EXPECT_EQ(tap->ended.wait_for(tessmar::testing::kPatience), std::future_status::ready);
    }
  }
  // The next TempReveal sent, waiting at most a while.
  std::optional<bool> next() {
    auto msg = receiver->receive_for(tessmar::testing::kPatience);
    if (!msg) return std::nullopt;
    // `std::get` throws on another kind of message, so anything but a TempReveal fails the test
    // here. A timeout gives nullopt instead, which equals neither true nor false.
    auto& cmd = std::get<PlatformMsg::Cmd>(msg->value).cmd;
    return std::get<commands::UserCmd::TempReveal>(cmd.value).pressed;
  }
  testing::LogCapture logs;
  sim::ManualLoop loop;
  sim::SimDesktop sim{loop};
  std::shared_ptr<SharedMode> mode = shared_mode("Fn");
  std::optional<engine_channel::MsgSender> sender;
  std::optional<engine_channel::MsgReceiver> receiver;
  std::optional<TapStart> tap;
};

TEST(RevealTap, ReportsPressesAndRecoversFromASystemDisable) {
  Rig rig;
  auto started = start(rig.sim, *rig.sender, rig.mode);
  ASSERT_TRUE(started) << started.error();
  rig.tap = *started;
  // start() returns before the thread has made its tap, so an event injected any sooner could be
  // missed.
  ASSERT_TRUE(eventually([&] { return rig.sim.any_tap_enabled(); }));
  EXPECT_EQ(rig.sim.tap_count(), 1u);

  rig.sim.inject_flags_changed(kEventFlagMaskSecondaryFn);
  // Receiving first makes the flag check below reliable: the callback stores the flag before it
  // sends. After a disable it likewise enables the tap and clears the flag before sending.
  EXPECT_EQ(rig.next(), true);
  EXPECT_TRUE(rig.tap->pressed->load());

  rig.sim.disable_taps(sim::TapDisableReason::Timeout);
  EXPECT_EQ(rig.next(), false);
  EXPECT_TRUE(rig.sim.any_tap_enabled());  // switched on again
  EXPECT_FALSE(rig.tap->pressed->load());

  // The running tap follows the new mode, because the callback copies it for each event. Control
  // alone leaves the answer false and sends nothing, so the one press received comes from Control
  // with Shift.
  rig.mode->replace("Ctrl+Shift");
  rig.sim.inject_flags_changed(kEventFlagMaskControl);
  rig.sim.inject_flags_changed(kEventFlagMaskControl | kEventFlagMaskShift);
  EXPECT_EQ(rig.next(), true);
  // Settling first gives a surplus message the chance to arrive before the channel is checked.
  ASSERT_TRUE(rig.sim.settle());
  EXPECT_FALSE(rig.receiver->try_receive());

  EXPECT_TRUE(rig.logs.contains("reveal modifier tap started (flagsChanged, listen-only)"));
  // Comparing the whole list also proves that nothing else was logged as a warning.
  EXPECT_EQ(rig.logs.messages(log::Level::Warn),
            std::vector<std::string>{
                "reveal tap re-enabled after system disable (TapDisabledByTimeout); resync pressed state"});
  for (const auto& r : rig.logs.records()) {
    if (r.message.find("reveal") != std::string::npos) {
      EXPECT_EQ(r.target, kLogTarget);
    }
  }
}

TEST(RevealTap, WithoutPermissionTheThreadWarnsAndEnds) {
  Rig rig;
  // Set before start(), because the new thread tries to create its tap right away.
  rig.sim.set_tap_creation_fails(true);
  auto started = start(rig.sim, *rig.sender, rig.mode);
  // start() still succeeds: it fails only when the thread cannot be started, while a missing tap
  // shows in `ended`.
  ASSERT_TRUE(started) << started.error();
  rig.tap = *started;
  ASSERT_EQ(rig.tap->ended.wait_for(tessmar::testing::kPatience),
            std::future_status::ready);  // ends without a shutdown
  EXPECT_EQ(rig.sim.tap_count(), 0u);
  EXPECT_FALSE(rig.tap->pressed->load());
  EXPECT_FALSE(rig.receiver->try_receive());
  // The warning is the only message for this target, so the "started" line was not logged.
  EXPECT_EQ(rig.logs.messages_of(kLogTarget),
            std::vector<std::string>{"reveal modifier tap unavailable (Input Monitoring permission?); Fn preset "
                                     "inert, Custom binding still works"});
  EXPECT_EQ(rig.logs.messages(log::Level::Warn).size(), 1u);
}

}  // namespace
}  // namespace tessmar::platform::reveal
