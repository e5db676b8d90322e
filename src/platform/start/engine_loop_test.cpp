// The engine thread's message rules, one message at a time: what is applied,
// saved, emitted, replied and published, and in which order.
#include "platform/start/engine_loop.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/json/json.hpp"
#include "support/engine_fixture.hpp"
#include "support/fake_clock.hpp"
#include "support/log_capture.hpp"
#include "support/recording_app.hpp"

namespace tessmar::platform::start {
namespace {

using namespace std::chrono_literals;
using core::config::AppConfig;
using core::displays::DisplayInfo;
using core::ops::ConfigOp;
using core::ops::OpOutcome;
using engine_channel::PlatformMsg;
using engine_channel::ReplyEnd;

// The app's calls reduced to their names: "save", "emit config-changed", ...
std::vector<std::string> names(const std::vector<std::string>& calls) {
  std::vector<std::string> out;
  for (const auto& c : calls) {
    // The search for the cutting space starts at 5 for an emit call, past the space inside "emit
    // ", and at 0 for others. So "emit config-changed {...}" is cut to "emit config-changed". In
    // "save" no space is found, the cut is npos, and substr keeps the whole string.
    auto cut = c.find(' ', c.rfind("emit ", 0) == 0 ? 5 : 0);
    out.push_back(c.substr(0, cut));
  }
  return out;
}

// An EngineLoop over a fake clock, a recording driver and a recording app. Tests call handle on
// their own thread, so a message is fully dealt with when handle returns and its effects can be
// checked without waiting. The loop is declared after the clock, the app and the shared objects,
// so it is destroyed before them.
struct Rig {
  explicit Rig(AppConfig cfg = testing::engine_settings(), bool ax_path = true) {
    log::set_stdout_enabled(false);
    clock.set_local(2026, 3, 2, 9, 0, 0);
    auto [driver, rec] = testing::recording_driver();
    record = rec;
    // The mode is read from cfg here because the next line moves cfg into the engine.
    mode = reveal::shared_mode(cfg.general.reveal_mode());
    auto engine = std::make_unique<core::engine::DimEngine>(std::move(cfg), std::move(driver), clock);
    engine->on_displays_changed(screens);
    // The state is copied only after the displays were handed over, so the first published state
    // already contains them. Swapped, a test comparing published states would see the display list
    // appear with its first message.
    state = engine_channel::make_shared_engine_state(engine->state());
    auto [s, r] = engine_channel::make_msg_channel();
    receiver.emplace(std::move(r));
    EngineLoopHooks hooks;
    // Reads the field at each call, so a test can grant access between two messages by setting
    // trusted.
    hooks.is_trusted = [this] { return trusted; };
    hooks.snapshot = [this](const std::vector<DisplayInfo>& list) {
      // The thread id is kept beside the name so that a test can check both the order of the hooks
      // and the thread they ran on.
      calls.emplace_back("snapshot", std::this_thread::get_id());
      snapshots.push_back(list);
      return core::engine::FocusEvent::no_focus();
    };
    // Only counts: no accessibility thread is started and the sender passed in is dropped.
    hooks.start_ax = [this](engine_channel::MsgSender) { ++ax_starts; };
    hooks.warm_up = [this] { calls.emplace_back("warm up", std::this_thread::get_id()); };
    loop.emplace(std::move(engine), std::move(s), app, displays, mode, state, ax_path, std::move(hooks));
    // Forgets whatever the driver recorded during set-up, so that a non-empty record later is the
    // work of the test's own message.
    record->clear();
  }

  // Because handle runs on this thread, the reply is already there when it returns and a wait of 0
  // ms is enough. If the wait yields no result, the "no reply" error keeps that case apart from an
  // error the edit itself produced.
  Result<OpOutcome> apply(ConfigOp op) {
    auto [reply, wait] = engine_channel::make_reply<Result<OpOutcome>>();
    loop->handle(PlatformMsg{PlatformMsg::ApplyOp{std::move(op), std::move(reply)}});
    auto r = wait.wait_for(0ms);
    if (auto* v = std::get_if<Result<OpOutcome>>(&r)) return std::move(*v);
    return fail("no reply");
  }
  void cmd(commands::UserCmd c) { loop->handle(PlatformMsg{PlatformMsg::Cmd{std::move(c)}}); }
  core::engine::EngineState published() const { return state->copy(); }

  testing::LogCapture logs;
  testing::FakeClock clock;
  std::shared_ptr<testing::DriverRecord> record;
  testing::RecordingApp app;
  std::vector<DisplayInfo> screens{testing::display("1", 0, 0, 1512, 982, true)};
  std::shared_ptr<SharedDisplays> displays = make_shared_displays(screens);
  std::shared_ptr<reveal::SharedMode> mode;
  std::shared_ptr<engine_channel::SharedEngineState> state;
  std::optional<engine_channel::MsgReceiver> receiver;
  std::optional<EngineLoop> loop;
  bool trusted = true;
  int ax_starts = 0;
  std::vector<std::vector<DisplayInfo>> snapshots;
  std::vector<std::pair<std::string, std::thread::id>> calls;  // warm-up and snapshot hooks
};

// An edit that changes the settings without touching the general section. The rules start empty,
// so the number of rules tells how many of these edits were applied.
ConfigOp create_rule(std::string name) {
  return ConfigOp{ConfigOp::CreateRule{std::move(name), core::config::RuleType::DimExempt}};
}

TEST(EngineLoop, TwoEditsBackToBackAreEachSavedAnnouncedAndAnswered) {
  Rig rig;
  auto first = rig.apply(create_rule("Finder"));
  auto second = rig.apply(create_rule("Mail"));
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(second) << second.error();
  // Each outcome carries the settings as they stood after its own edit: the first still holds one
  // rule although the engine has two by now.
  EXPECT_EQ(first->config.rules.size(), 1u);
  EXPECT_EQ(second->config.rules.size(), 2u);
  EXPECT_EQ(names(rig.app.calls()),
            (std::vector<std::string>{"save", "emit config-changed", "emit engine-state-changed", "save",
                                      "emit config-changed", "emit engine-state-changed"}));
  // The saved and announced settings are those of each edit.
  ASSERT_EQ(rig.app.saved().size(), 2u);
  EXPECT_EQ(rig.app.saved()[0], first->config);
  EXPECT_EQ(rig.app.saved()[1], second->config);
  const auto calls = rig.app.calls();
  EXPECT_EQ(calls[1], "emit config-changed " + core::json::to_text(first->config));
  // calls[2] is the event of the first edit, yet it is compared with the state published after the
  // second. This works because adding a rule changes the settings but leaves the engine state as
  // it was.
  EXPECT_EQ(calls[2], "emit engine-state-changed " + core::json::to_text(rig.published()));
}

TEST(EngineLoop, ConfigChangedComesBeforeTheReply) {
  Rig rig;
  auto [reply, wait] = engine_channel::make_reply<Result<OpOutcome>>();
  // An app that looks for the reply from inside emit, on the thread that is handling the message.
  // The place of the reply among the events can only be seen there: once handle has returned,
  // events and reply are all present.
  struct Watch final : AppHandle {
    engine_channel::ReplyReceiver<Result<OpOutcome>>* wait = nullptr;
    std::vector<std::string> seen;
    infra::analytics::NullTracker tracker_;
    void emit(std::string_view event, std::string_view) override {
      // Must not block: the reply is made by this same thread, so any time spent waiting here
      // would pass in vain.
      auto r = wait->wait_for(0ms);
      seen.push_back(std::string(event) + (std::holds_alternative<ReplyEnd>(r) ? " before reply" : " after reply"));
    }
    void save_config(const AppConfig&) override {}
    void set_activation_policy(ActivationPolicy) override {}
    void show_main_window() override {}
    void exit(int) override {}
    infra::analytics::Tracker& tracker() override { return tracker_; }
  } watch;
  watch.wait = &wait;
  // A second engine and loop are needed because the rig's loop is bound to its RecordingApp. The
  // clock, displays, mode and state are borrowed from the rig, and the hooks stay empty since this
  // edit gets by without them.
  auto [driver, rec] = testing::recording_driver();
  auto engine = std::make_unique<core::engine::DimEngine>(testing::engine_settings(), std::move(driver), rig.clock);
  auto [s, r] = engine_channel::make_msg_channel();
  EngineLoop loop(std::move(engine), std::move(s), watch, rig.displays, rig.mode, rig.state, true, {});
  loop.handle(PlatformMsg{PlatformMsg::ApplyOp{create_rule("Finder"), std::move(reply)}});
  // The reply was consumed by the second emit's look: it came between the two events.
  EXPECT_EQ(watch.seen, (std::vector<std::string>{"config-changed before reply", "engine-state-changed after reply"}));
}

TEST(EngineLoop, AFailedEditRepliesItsErrorAndIsNotSaved) {
  Rig rig;
  auto before = rig.published();
  // The settings have no profile with this id, so the engine refuses the edit. The state event
  // goes out all the same, even though the published state is equal to the one before; what a
  // refusal leaves out is the save and "config-changed".
  auto r = rig.apply(ConfigOp{ConfigOp::DeleteProfile{"nope"}});
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().empty());
  EXPECT_EQ(names(rig.app.calls()), std::vector<std::string>{"emit engine-state-changed"});
  EXPECT_TRUE(rig.app.saved().empty());
  EXPECT_EQ(rig.published(), before);
}

TEST(EngineLoop, AGeneralEditReplacesTheRevealMode) {
  Rig rig;
  auto general = testing::engine_settings().general;
  general.reveal_modifier = "Ctrl+Alt";
  ASSERT_TRUE(rig.apply(ConfigOp{ConfigOp::UpdateGeneral{general}}));
  EXPECT_EQ(rig.mode->copy(), "Ctrl+Alt");
  // An edit of another section leaves it.
  rig.mode->replace("Off");
  // "Off" was put into the shared mode behind the engine's back, while its settings still say
  // "Ctrl+Alt". If the loop rewrote the mode after every edit, the check below would find
  // "Ctrl+Alt" again.
  ASSERT_TRUE(rig.apply(create_rule("Finder")));
  EXPECT_EQ(rig.mode->copy(), "Off");
}

// Moving the receiver into an inner block destroys it before the message is handled, as when a
// requester has given up. Sending the reply then has no taker, which must neither throw nor undo
// the edit.
TEST(EngineLoop, AReplyNobodyWaitsForIsDropped) {
  Rig rig;
  auto [reply, wait] = engine_channel::make_reply<Result<OpOutcome>>();
  { auto gone = std::move(wait); }
  rig.loop->handle(PlatformMsg{PlatformMsg::ApplyOp{create_rule("Finder"), std::move(reply)}});
  EXPECT_EQ(rig.loop->engine().settings().rules.size(), 1u);  // applied and saved all the same
  EXPECT_EQ(rig.app.saved().size(), 1u);
}

// Walks through three cases with one list: success without a taker adds the outcome (size 1), a
// refusal without a taker adds nothing, and a success whose reply is received adds nothing. The
// size therefore stays at 1 after the first case.
TEST(EngineLoop, AnUnansweredSuccessGoesToTheEditsHookAndARefusalDoesNot) {
  Rig rig;
  std::vector<OpOutcome> late;
  auto unanswered = [&late](OpOutcome o) { late.push_back(std::move(o)); };
  {
    auto [reply, wait] = engine_channel::make_reply<Result<OpOutcome>>();
    { auto gone = std::move(wait); }
    rig.loop->handle(PlatformMsg{PlatformMsg::ApplyOp{create_rule("Finder"), std::move(reply), unanswered}});
  }
  ASSERT_EQ(late.size(), 1u);
  EXPECT_EQ(late[0].config.rules.size(), 1u);
  {
    auto [reply, wait] = engine_channel::make_reply<Result<OpOutcome>>();
    { auto gone = std::move(wait); }
    // The error has no taker either, but the hook receives an OpOutcome and a refused edit has
    // none to give.
    rig.loop->handle(
        PlatformMsg{PlatformMsg::ApplyOp{ConfigOp{ConfigOp::DeleteProfile{"nope"}}, std::move(reply), unanswered}});
  }
  EXPECT_EQ(late.size(), 1u);
  {
    // Here the receiver lives until the end of the block, beyond handle, so the reply is delivered
    // and the hook is passed over.
    auto [reply, wait] = engine_channel::make_reply<Result<OpOutcome>>();  // still waited for
    rig.loop->handle(PlatformMsg{PlatformMsg::ApplyOp{create_rule("Mail"), std::move(reply), unanswered}});
    EXPECT_TRUE(std::holds_alternative<Result<OpOutcome>>(wait.wait_for(0ms)));
  }
  EXPECT_EQ(late.size(), 1u);
}

TEST(EngineLoop, GetConfigPublishesAndEmitsNothing) {
  Rig rig;
  // Set on the engine directly, so no message is handled and the shared copy keeps 40. The request
  // that follows publishes 70 as a side effect, which shows that even a plain read brings the
  // shared state up to date.
  rig.loop->engine().set_intensity(70);  // a change not yet published
  EXPECT_EQ(rig.published().intensity, 40);
  auto [reply, wait] = engine_channel::make_reply<AppConfig>();
  rig.loop->handle(PlatformMsg{PlatformMsg::GetConfig{std::move(reply)}});
  auto got = wait.wait_for(0ms);
  ASSERT_TRUE(std::holds_alternative<AppConfig>(got));
  EXPECT_EQ(std::get<AppConfig>(got), rig.loop->engine().settings());
  EXPECT_EQ(rig.published().intensity, 70);
  EXPECT_TRUE(rig.app.calls().empty());
}

TEST(EngineLoop, FocusPublishesWithoutAnEvent) {
  Rig rig;
  auto w = testing::focused_window("Safari", 101, 500, {10, 10, 800, 600});
  // "1" is the rig's only display; the window has to name a display the engine knows.
  w.display_id = "1";
  rig.loop->handle(PlatformMsg{PlatformMsg::Focus{core::engine::FocusEvent::focused(w)}});
  EXPECT_FALSE(rig.record->take().empty());  // the engine dimmed around the window
  EXPECT_TRUE(rig.app.calls().empty());
}

// The intensity belongs to the engine state and not to the saved settings, so changing it gives
// one state event and no save. Switching a display off is part of the settings, so it is saved and
// announced first, then the state event follows.
TEST(EngineLoop, CommandsAreSavedOnlyWhenTheyChangeTheSettings) {
  Rig rig;
  rig.cmd(commands::UserCmd::set_intensity(60));
  EXPECT_EQ(names(rig.app.calls()), std::vector<std::string>{"emit engine-state-changed"});
  EXPECT_EQ(rig.published().intensity, 60);
  EXPECT_EQ(rig.app.recorded_tracker().events(), std::vector<std::string>{R"(dim_intensity {"intensity":60})"});
  rig.app.clear();
  rig.cmd(commands::UserCmd::toggle_display("1"));
  EXPECT_EQ(names(rig.app.calls()),
            (std::vector<std::string>{"save", "emit config-changed", "emit engine-state-changed"}));
  ASSERT_EQ(rig.app.saved().size(), 1u);
  EXPECT_EQ(rig.app.saved()[0], rig.loop->engine().settings());
  // The page learns of the display switched off from the tray: the settings
  // as saved travel with "config-changed".
  EXPECT_EQ(rig.app.calls()[1], "emit config-changed " + core::json::to_text(rig.loop->engine().settings()));
  // The lookup can yield null for a display without an entry, so this check must end the test
  // before the next line dereferences it.
  ASSERT_NE(rig.loop->engine().settings().display_config("1"), nullptr);
  EXPECT_FALSE(rig.loop->engine().settings().display_config("1")->enabled);
}

// The tick comes every 30 s: one that changes nothing neither writes the
// store nor wakes the page, also after a command changed the state.
TEST(EngineLoop, AQuietTickIsNeitherSavedNorAnnounced) {
  Rig rig;
  rig.cmd(commands::UserCmd::tick());
  EXPECT_TRUE(rig.app.calls().empty());
  // Moves the state away from the one at the start. A loop that compared each tick with that first
  // state, and not with the latest, would take every later tick for a change and announce it.
  rig.cmd(commands::UserCmd::set_enabled(false));
  rig.app.clear();
  rig.cmd(commands::UserCmd::tick());
  EXPECT_TRUE(rig.app.calls().empty());
}

TEST(EngineLoop, WakeReleasesAHeldRevealAndRefreshesFocusWithoutAnEvent) {
  Rig rig;
  rig.cmd(commands::UserCmd::temp_reveal(true));
  ASSERT_TRUE(rig.loop->engine().temp_reveal());
  // The reveal itself caused events; they are removed so that the empty list below speaks of the
  // wake alone.
  rig.app.clear();
  rig.loop->handle(PlatformMsg{PlatformMsg::SystemWoke{}});
  EXPECT_FALSE(rig.loop->engine().temp_reveal());
  // One snapshot was taken, and it was given the shared display list, which here still equals the
  // rig's screens.
  EXPECT_EQ(rig.snapshots, std::vector<std::vector<DisplayInfo>>{rig.screens});
  EXPECT_TRUE(rig.app.calls().empty());
  EXPECT_EQ(rig.logs.messages_of(kLogTarget),
            std::vector<std::string>{"system woke: resync reveal state + focus snapshot"});
}

// Focus events are ignored during a forced break and while the reveal key
// is held; when either ends a fresh snapshot says which window has the focus
// (a window server that only tells of changes would say nothing more).
TEST(EngineLoop, TheEndOfABreakOrAHeldRevealTakesAFreshSnapshot) {
  Rig rig;
  // Started on the engine directly, without a message, so the start of the break cannot account
  // for a snapshot. The one counted after the next line comes from set_intensity ending the break.
  rig.loop->engine().fire_trigger_action({core::config::TriggerAction::ForceBreak{5}});
  rig.cmd(commands::UserCmd::set_intensity(55));  // ends the break too
  EXPECT_EQ(rig.snapshots.size(), 1u);
  rig.loop->engine().fire_trigger_action({core::config::TriggerAction::ForceBreak{5}});
  // A command handled during a break is not enough for a snapshot: this one leaves the break
  // running and the count stays at 1. Only end_force_break brings it to 2.
  rig.cmd(commands::UserCmd::toggle_display("1"));  // the break goes on
  EXPECT_EQ(rig.snapshots.size(), 1u);
  rig.cmd(commands::UserCmd::end_force_break());
  EXPECT_EQ(rig.snapshots.size(), 2u);
  // Pressing takes no snapshot, since focus is about to be ignored; the release raises the count
  // from 2 to 3.
  rig.cmd(commands::UserCmd::temp_reveal(true));
  EXPECT_EQ(rig.snapshots.size(), 2u);
  rig.cmd(commands::UserCmd::temp_reveal(false));
  EXPECT_EQ(rig.snapshots.size(), 3u);
  rig.cmd(commands::UserCmd::toggle());
  EXPECT_EQ(rig.snapshots.size(), 3u) << "nothing ended";
}

// The new list has to reach three places: the shared list, the engine and the published state. The
// settings are untouched, so there is no save and no "config-changed".
TEST(EngineLoop, DisplayChangeReplacesTheSharedListAndAnnouncesIt) {
  Rig rig;
  std::vector<DisplayInfo> two{testing::display("1", 0, 0, 1512, 982, true),
                               testing::display("2", 0, -1080, 1920, 1080)};
  rig.loop->handle(PlatformMsg{PlatformMsg::DisplaysChanged{two}});
  EXPECT_EQ(rig.displays->copy(), two);
  EXPECT_EQ(rig.loop->engine().displays(), two);
  EXPECT_EQ(rig.published().displays, two);
  EXPECT_EQ(names(rig.app.calls()), std::vector<std::string>{"emit engine-state-changed"});
}

TEST(EngineLoop, TheLateAccessibilityStartHappensOnceAndEmitsOnce) {
  Rig rig(testing::engine_settings(), /*ax_path=*/false);
  // The flag is lowered in the engine as well as in the hook's answer, so that the change to true
  // on the later activation is a real change of state and is announced.
  rig.loop->engine().set_ax_trusted(false);
  rig.trusted = false;
  rig.loop->handle(PlatformMsg{PlatformMsg::AppActivated{}});
  EXPECT_EQ(rig.ax_starts, 0);
  EXPECT_TRUE(rig.app.calls().empty());
  EXPECT_EQ(rig.snapshots.size(), 1u);  // every activation refreshes the focus

  rig.trusted = true;  // the user grants access
  // The late start needs both conditions: the process is trusted now and the loop has no
  // accessibility path yet. Starting it sets ax_path, which is what keeps the third activation
  // below from starting another.
  rig.loop->handle(PlatformMsg{PlatformMsg::AppActivated{}});
  EXPECT_EQ(rig.ax_starts, 1);
  EXPECT_TRUE(rig.loop->ax_path());
  EXPECT_EQ(rig.published().ax_trusted, true);
  EXPECT_EQ(names(rig.app.calls()), std::vector<std::string>{"emit engine-state-changed"});
  EXPECT_EQ(rig.logs.count("Accessibility permission granted at runtime; starting AX fast path"), 1u);

  rig.app.clear();
  rig.loop->handle(PlatformMsg{PlatformMsg::AppActivated{}});
  EXPECT_EQ(rig.ax_starts, 1);
  EXPECT_TRUE(rig.app.calls().empty());
  EXPECT_EQ(rig.snapshots.size(), 3u);
}

// The rig's defaults are a trusted process and an accessibility path that exists from the start.
// An activation then has nothing to start and nothing to announce.
TEST(EngineLoop, NoLateStartWhenTheThreadRunsAlready) {
  Rig rig;
  rig.loop->handle(PlatformMsg{PlatformMsg::AppActivated{}});
  EXPECT_EQ(rig.ax_starts, 0);
  EXPECT_TRUE(rig.app.calls().empty());
}

TEST(EngineLoop, RunEndsWhenTheChannelCloses) {
  Rig rig;
  // run reads from the receiver it is given, so the test can use a channel of its own and close
  // it.
  auto [s, r] = engine_channel::make_msg_channel();
  engine_channel::EngineThreadMark mark;
  std::thread engine([&] { rig.loop->run(r, &mark); });
  s.send(PlatformMsg{PlatformMsg::Cmd{commands::UserCmd::set_intensity(55)}});
  s.close();
  // This is the main check: if run did not notice the closed channel, the join would never return.
  engine.join();
  EXPECT_FALSE(mark.is_current());
}

TEST(EngineLoop, TheWarmUpRunsOnTheEngineThreadBeforeAnyMessage) {
  Rig rig;
  auto [s, r] = engine_channel::make_msg_channel();
  // Queued before the thread exists, so a message is already waiting when run begins. If run took
  // messages first, "snapshot" would come before "warm up" in the list.
  s.send(PlatformMsg{PlatformMsg::AppActivated{}});
  { auto gone = std::move(s); }  // the queued message still arrives
  std::thread engine([&] { rig.loop->run(r, nullptr); });
  // Taken before the join, because a joined std::thread returns the empty id. Reading it early
  // also works if the thread's function has already finished.
  const auto engine_id = engine.get_id();
  engine.join();
  const std::vector<std::pair<std::string, std::thread::id>> expected{{"warm up", engine_id}, {"snapshot", engine_id}};
  EXPECT_EQ(rig.calls, expected);
}

}  // namespace
}  // namespace tessmar::platform::start
