// The workspace observer on the simulated desktop: what each notification
// logs, clears and sends, and when a screen change counts as one.
#include "platform/displays/workspace_observer.hpp"

#include <gtest/gtest.h>

#include "platform/displays/current_displays.hpp"
#include "support/log_capture.hpp"
#include "support/platform/sim/manual_loop.hpp"
#include "support/platform/sim/sim_desktop.hpp"

namespace tessmar::platform::displays {
namespace {

using core::displays::DisplayInfo;
using core::displays::Rect;
using engine_channel::PlatformMsg;
using sim::SimDisplay;
using sim::WorkspaceEvent;

const SimDisplay kBuiltIn{Rect{0, 0, 1512, 982}, 1, 2.0, "Built-in"};
// Its frame ends at y = -1080 + 1080 = 0, directly on top of the built-in display.
const SimDisplay kAbove{Rect{0, -1080, 1920, 1080}, 2, 1.0, "Studio"};

// A started observer on a simulated desktop with one display, together with both ends a test
// needs: the notifications going in, and the messages, log lines, pressed flag and shared list
// coming out. The loop is declared before the desktop because the desktop is constructed from it,
// and members are initialised in declaration order.
struct Rig {
  Rig() {
    log::set_stdout_enabled(false);
    sim.set_displays({kBuiltIn});
    // Seeded from the same desktop the observer reads, so a screen notification without a prior
    // change finds equal lists.
    displays = make_shared_displays(current_displays(sim));
    auto [s, r] = engine_channel::make_msg_channel();
    // Held in an optional so that a test can destroy the receiving end while the observer keeps
    // its sender.
    receiver.emplace(std::move(r));
    auto started = start_observers(sim, std::move(s), displays, pressed);
    EXPECT_TRUE(started) << started.error();
  }
  // Fires a notification and runs its handler on the main loop.
  void fire(WorkspaceEvent e) {
    EXPECT_EQ(sim.fire(e), 1u);
    loop.run_pending();
  }
  // The kinds of the messages sent so far.
  std::vector<std::string> sent() {
    // Reading drains the channel: a second call reports just what was sent since the first.
    std::vector<std::string> out;
    while (auto m = receiver->try_receive()) {
      if (std::holds_alternative<PlatformMsg::AppActivated>(m->value)) out.push_back("AppActivated");
      if (std::holds_alternative<PlatformMsg::SystemWoke>(m->value)) out.push_back("SystemWoke");
      if (auto* d = std::get_if<PlatformMsg::DisplaysChanged>(&m->value)) {
        out.push_back("DisplaysChanged");
        // Overwritten by each DisplaysChanged, so the newest list is the one kept.
        last_list = d->displays;
      }
    }
    return out;
  }
  testing::LogCapture logs;
  sim::ManualLoop loop;
  sim::SimDesktop sim{loop};
  std::shared_ptr<SharedDisplays> displays;
  reveal::PressedFlag pressed = reveal::make_pressed_flag();
  std::optional<engine_channel::MsgReceiver> receiver;
  std::vector<DisplayInfo> last_list;
};

TEST(WorkspaceObserver, ActivationSendsWithoutALogLine) {
  Rig rig;
  rig.fire(WorkspaceEvent::AppActivated);
  EXPECT_EQ(rig.sent(), std::vector<std::string>{"AppActivated"});
  // Looks at the messages of every target, not just this module's.
  EXPECT_TRUE(rig.logs.messages().empty());
}

TEST(WorkspaceObserver, BothWakesClearThePressedFlagAndSendOneWakeEach) {
  Rig rig;
  rig.pressed->store(true);
  rig.fire(WorkspaceEvent::SystemDidWake);
  EXPECT_FALSE(rig.pressed->load());
  // Set again, so that the second wake has to clear the flag itself instead of finding it cleared
  // by the first.
  rig.pressed->store(true);
  rig.fire(WorkspaceEvent::ScreensDidWake);
  EXPECT_FALSE(rig.pressed->load());
  EXPECT_EQ(rig.sent(), (std::vector<std::string>{"SystemWoke", "SystemWoke"}));
  EXPECT_EQ(rig.logs.messages_of(kLogTarget),
            (std::vector<std::string>{"system did wake (NSWorkspaceDidWakeNotification)",
                                      "screens did wake: resync reveal state + focus snapshot"}));
}

TEST(WorkspaceObserver, ScreenSleepOnlyLogs) {
  Rig rig;
  // Set beforehand to show that sleep, unlike the two wakes, leaves the flag alone.
  rig.pressed->store(true);
  rig.fire(WorkspaceEvent::ScreensDidSleep);
  EXPECT_TRUE(rig.sent().empty());
  EXPECT_TRUE(rig.pressed->load());
  EXPECT_EQ(rig.logs.messages_of(kLogTarget),
            std::vector<std::string>{"screens did sleep (NSWorkspaceScreensDidSleepNotification)"});
}

TEST(WorkspaceObserver, EqualDisplaysDoNothing) {
  Rig rig;
  rig.fire(WorkspaceEvent::ScreenParametersChanged);
  EXPECT_TRUE(rig.sent().empty());
  EXPECT_TRUE(rig.logs.messages().empty());
}

TEST(WorkspaceObserver, ChangedDisplaysReplaceTheSharedListAndNotify) {
  struct Change {
    const char* name;
    std::vector<SimDisplay> displays;
  };
  // The rescaled and renamed displays keep id and frame, so a comparison of geometry alone would
  // miss both.
  SimDisplay rescaled = kBuiltIn;
  rescaled.scale = 1.0;
  SimDisplay renamed = kBuiltIn;
  renamed.name = "Color LCD";
  const Change changes[] = {
      {"added", {kBuiltIn, kAbove}},
      {"rescaled", {rescaled}},
      {"renamed", {renamed}},
  };
  for (const auto& c : changes) {
    // A fresh rig per case starts again from the single built-in display; a shared one would
    // compare each case with the one before it.
    Rig rig;
    rig.sim.set_displays(c.displays);
    rig.fire(WorkspaceEvent::ScreenParametersChanged);
    // Read after the notification from the changed desktop, as the common reference for the
    // message and the shared list.
    const auto expected = current_displays(rig.sim);
    EXPECT_EQ(rig.sent(), std::vector<std::string>{"DisplaysChanged"}) << c.name;
    EXPECT_EQ(rig.last_list, expected) << c.name;
    EXPECT_EQ(rig.displays->copy(), expected) << c.name;
    EXPECT_EQ(rig.logs.messages_of(kLogTarget).size(), 1u) << c.name;
    // Reported again unchanged: nothing more.
    rig.fire(WorkspaceEvent::ScreenParametersChanged);
    // The first notification stored the new list, so the second compares equal and returns early.
    EXPECT_TRUE(rig.sent().empty()) << c.name;
  }
}

TEST(WorkspaceObserver, AddedDisplayAboveThePrimaryIsLoggedAndFlipped) {
  Rig rig;
  rig.sim.set_displays({kBuiltIn, kAbove});
  rig.fire(WorkspaceEvent::ScreenParametersChanged);
  // Called for its side effect of filling last_list; the kinds it returns are not needed here.
  rig.sent();
  ASSERT_EQ(rig.last_list.size(), 2u);
  EXPECT_EQ(rig.last_list[1].frame.y, -1080);
  // The observer asks for the form without the primary flag, so the entries hold id, width and
  // height.
  EXPECT_EQ(rig.logs.messages_of(kLogTarget),
            std::vector<std::string>{
                R"(screen params changed: 2 display(s) [("1", 1512.0, 982.0), ("2", 1920.0, 1080.0)])"});
}

TEST(WorkspaceObserver, TheSameDisplaysInAnotherOrderAreAChange) {
  Rig rig;
  rig.sim.set_displays({kBuiltIn, kAbove});
  rig.fire(WorkspaceEvent::ScreenParametersChanged);
  // Drains the message for the added display, so that the check at the end counts the second
  // notification alone.
  rig.sent();
  // Shared list in the other order than the screens now report.
  auto list = rig.displays->copy();
  // The shared list is swapped rather than the screens: reordering the screens would also move the
  // primary flag and could change the height used for the flip, and the order would no longer be
  // the sole difference.
  std::swap(list[0], list[1]);
  rig.displays->replace(list);
  rig.fire(WorkspaceEvent::ScreenParametersChanged);
  EXPECT_EQ(rig.sent(), std::vector<std::string>{"DisplaysChanged"});
  // The shared list is back in the order the screens report.
  EXPECT_EQ(rig.displays->copy(), current_displays(rig.sim));
}

TEST(WorkspaceObserver, AFailedSendIsIgnored) {
  Rig rig;
  // With the receiver destroyed, sends answer false, and the handlers discard that answer.
  rig.receiver.reset();
  rig.sim.set_displays({kBuiltIn, kAbove});
  rig.fire(WorkspaceEvent::AppActivated);
  rig.fire(WorkspaceEvent::ScreenParametersChanged);
  // The replacement happens before the send and does not depend on its result.
  EXPECT_EQ(rig.displays->copy().size(), 2u);  // the list is still replaced
}

TEST(WorkspaceObserver, RegistrationFailureIsReported) {
  sim::ManualLoop loop;
  sim::SimDesktop sim(loop);
  // Must be set before start_observers, which registers straight away and returns the outcome.
  sim.set_workspace_registration_fails(true);
  auto [s, r] = engine_channel::make_msg_channel();
  auto started = start_observers(sim, std::move(s), make_shared_displays(), reveal::make_pressed_flag());
  ASSERT_FALSE(started);
  EXPECT_FALSE(started.error().empty());
}

}  // namespace
}  // namespace tessmar::platform::displays
