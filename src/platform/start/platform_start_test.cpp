// The platform start on the simulated desktop: the start-up order and its
// lines, and the roads through the real threads — settings edits, the late
// accessibility start, the reveal key across a wake, display changes, a
// stalled engine and a stopped one.
#include "platform/start/platform_start.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/start/engine_loop.hpp"
#include "support/engine_fixture.hpp"
#include "support/fake_clock.hpp"
#include "support/log_capture.hpp"
#include "support/patience.hpp"
#include "support/platform/sim/manual_loop.hpp"
#include "support/platform/sim/sim_desktop.hpp"
#include "support/recording_app.hpp"
#include "threads/named_thread.hpp"

namespace tessmar::platform::start {
namespace {

using namespace std::chrono_literals;
using core::config::AppConfig;
using core::displays::Rect;
using core::ops::ConfigOp;
using sim::SimDisplay;
using sim::WorkspaceEvent;

const SimDisplay kBuiltIn{Rect{0, 0, 1512, 982}, 1, 2.0, "Built-in"};
// Its y range runs from -1080 to 0, where the built-in display begins, so the two share an edge
// and one of them has a negative origin.
const SimDisplay kAbove{Rect{0, -1080, 1920, 1080}, 2, 1.0, "Studio"};

// Records like RecordingApp, notes the thread that emits, and can hold the
// engine thread inside save_config.
class App final : public AppHandle {
 public:
  void emit(std::string_view event, std::string_view payload) override {
    std::function<void()> hook;
    {
      std::lock_guard lock(mutex_);
      emit_threads_.push_back(threads::current_thread_name());
      // The hook is copied under the lock and run after it is released. A hook may call back into
      // this object or wait on the engine handle, and holding the mutex meanwhile could lock up
      // both threads.
      hook = on_emit;
    }
    inner_.emit(event, payload);
    if (hook) hook();
  }
  void save_config(const AppConfig& config) override {
    std::unique_lock lock(mutex_);
    ++saves_started_;
    changed_.notify_all();
    // Returns at once unless saves are held. While held, the engine thread sleeps here with the
    // mutex released, so hold_saves can get in to change the flag and wake it.
    changed_.wait(lock, [&] { return !hold_saves_; });
    lock.unlock();
    inner_.save_config(config);
  }
  void set_activation_policy(ActivationPolicy p) override { inner_.set_activation_policy(p); }
  void show_main_window() override { inner_.show_main_window(); }
  void exit(int code) override { inner_.exit(code); }
  infra::analytics::Tracker& tracker() override { return inner_.tracker(); }

  void hold_saves(bool hold) {
    std::lock_guard lock(mutex_);
    hold_saves_ = hold;
    changed_.notify_all();
  }
  // Counts saves that have begun, not those finished, so it also returns true for a save that is
  // being held. False means the patience ran out.
  bool wait_save_started(int n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, tessmar::testing::kPatience, [&] { return saves_started_ >= n; });
  }
  std::vector<std::string> emit_threads() const {
    std::lock_guard lock(mutex_);
    return emit_threads_;
  }
  testing::RecordingApp& rec() { return inner_; }
  void set_on_emit(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    on_emit = std::move(hook);
  }

  // The emitted events and saves, without payloads.
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const auto& c : inner_.calls()) {
      if (c == "save") out.push_back(c);
      // In "emit config-changed {...}" the space after the name is at 19, and 19 - 5 gives the 14
      // characters of "config-changed". Without a payload the search gives npos; npos - 5 is still
      // longer than the rest, so the rest is taken whole.
      if (c.rfind("emit ", 0) == 0) out.push_back(c.substr(5, c.find(' ', 5) - 5));
    }
    return out;
  }

 private:
  testing::RecordingApp inner_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool hold_saves_ = false;
  int saves_started_ = 0;
  std::vector<std::string> emit_threads_;
  std::function<void()> on_emit;
};

// Runs the real threads against a simulated desktop whose main loop moves only when the test pumps
// it. Messages are therefore handled some time after they are sent: a test has to pass barrier
// before it checks what one of them did.
class PlatformStart : public ::testing::Test {
 protected:
  void SetUp() override {
    log::set_stdout_enabled(false);
    clock.set_local(2026, 3, 2, 9, 0, 0);
    sim.set_displays({kBuiltIn});
    ASSERT_TRUE(sim.add_app(sim::SimApp{500, "Safari"}));
    ASSERT_TRUE(sim.add_window(sim::SimWindow{101, 500, 0, Rect{10, 10, 800, 600}}));
    sim.set_frontmost(500);
  }
  void TearDown() override {
    // The order matters. A save still held would keep the engine thread from ending, and the tap
    // thread ends only once the desktop's run loops have finished, so both are released before
    // stop waits for them.
    app.hold_saves(false);
    sim.shutdown();
    EXPECT_TRUE(threads->stop(tessmar::testing::kPatience));
  }

  StartOptions options() {
    StartOptions o;
    o.clock = &clock;
    // Keeps the driver's record in the fixture. The engine owns the driver itself, on another
    // thread.
    o.make_driver = [this] {
      auto [driver, rec] = testing::recording_driver();
      record = rec;
      return std::unique_ptr<core::engine::OverlayDriver>(std::move(driver));
    };
    o.poll_period = 20ms;
    o.ax_run_slice = 20ms;
    o.reply_timeout = tessmar::testing::kPatience;  // a busy machine may answer late; one test times out on purpose
    // The fixture's own set, so that TearDown can stop the threads even when start failed and
    // returned none.
    o.threads = threads;
    return o;
  }
  engine_channel::EngineHandle start_platform(AppConfig cfg = testing::engine_settings()) {
    auto started = start(sim, app, std::move(cfg), options());
    EXPECT_TRUE(started) << started.error();
    return started->handle;
  }
  // Every message sent before this one has been handled (the engine thread
  // takes them in order).
  static void barrier(const engine_channel::EngineHandle& h) { ASSERT_TRUE(h.config()); }
  // Waits until the tap thread has its tap on.
  bool tap_enabled() {
    const auto deadline = std::chrono::steady_clock::now() + tessmar::testing::kPatience;
    while (!sim.any_tap_enabled()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  // Runs the handlers of a workspace notification on the main loop.
  void fire(WorkspaceEvent e) {
    // The handlers wait on the manual loop until run_pending runs them here, on the test's thread,
    // which plays the main thread. After that their message is in the engine's channel but perhaps
    // not handled yet, so a barrier should follow.
    sim.fire(e);
    loop.run_pending();
  }

  testing::LogCapture logs;
  testing::FakeClock clock;
  sim::ManualLoop loop;
  // Declared after the loop it refers to, and so destroyed before it.
  sim::SimDesktop sim{loop};
  App app;
  std::shared_ptr<PlatformThreads> threads = std::make_shared<PlatformThreads>();
  std::shared_ptr<testing::DriverRecord> record;
};

TEST_F(PlatformStart, StartsTheEngineWithItsDisplaysAndThreads) {
  auto handle = start_platform();
  EXPECT_EQ(logs.messages_of(kLogTarget).at(0),
            R"(engine start: 1 display(s) [("1", 1512.0, 982.0, true)], profiles=1)");
  const auto state = handle.state();
  ASSERT_EQ(state.displays.size(), 1u);
  EXPECT_EQ(state.displays[0].id, "1");
  EXPECT_EQ(state.ax_trusted, true);
  EXPECT_EQ(threads->focus_thread_count(), 2u);  // polling and accessibility
  EXPECT_FALSE(logs.contains("Accessibility permission not granted"));

  auto cfg = handle.config();
  ASSERT_TRUE(cfg) << cfg.error();
  EXPECT_EQ(*cfg, testing::engine_settings());
  handle.send(commands::UserCmd::set_intensity(60));
  barrier(handle);
  EXPECT_EQ(handle.state().intensity, 60);
  // The request for the settings leaves no trace here, and the intensity is not part of what is
  // saved, so the single event belongs to set_intensity.
  EXPECT_EQ(app.events(), std::vector<std::string>{"engine-state-changed"});
  // Linux keeps at most 15 characters of a thread name, so the expected name is cut to that
  // length. "tessmar-engine" has 14 and survives whole; the cut matters only if the name grows.
  EXPECT_EQ(app.emit_threads(), std::vector<std::string>{std::string(kEngineThreadName).substr(0, 15)});
}

TEST_F(PlatformStart, TwoEditsBackToBackThroughTheHandle) {
  auto handle = start_platform();
  auto first = handle.apply_op(ConfigOp{ConfigOp::CreateRule{"Finder", core::config::RuleType::DimExempt}});
  auto second = handle.apply_op(ConfigOp{ConfigOp::CreateRule{"Mail", core::config::RuleType::DimExempt}});
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(second) << second.error();
  auto failed = handle.apply_op(ConfigOp{ConfigOp::DeleteProfile{"nope"}});
  ASSERT_FALSE(failed);
  barrier(handle);
  // Three entries for each edit that succeeded and one for the refused one: 3 + 3 + 1 = 7. The
  // barrier before it is needed because the state event follows the reply, so apply_op can return
  // before the last event is out.
  EXPECT_EQ(app.events(), (std::vector<std::string>{"save", "config-changed", "engine-state-changed", "save",
                                                    "config-changed", "engine-state-changed", "engine-state-changed"}));
  EXPECT_EQ(app.rec().saved().size(), 2u);
  EXPECT_EQ(handle.config()->rules.size(), 2u);
}

TEST_F(PlatformStart, TheAccessibilityThreadStartsLateOnceAccessIsGranted) {
  // Has to come before the start, which asks for the trust itself: only the polling thread is then
  // started, hence the count of 1.
  sim.set_trusted(false);
  auto handle = start_platform();
  EXPECT_EQ(handle.state().ax_trusted, false);
  EXPECT_EQ(threads->focus_thread_count(), 1u);
  EXPECT_EQ(logs.count("Accessibility permission not granted; using CGWindowList polling fallback (~150ms latency)"),
            1u);

  fire(WorkspaceEvent::AppActivated);  // still not trusted
  barrier(handle);
  EXPECT_TRUE(app.events().empty());

  sim.set_trusted(true);
  fire(WorkspaceEvent::AppActivated);
  barrier(handle);
  EXPECT_EQ(app.events(), std::vector<std::string>{"engine-state-changed"});
  EXPECT_EQ(handle.state().ax_trusted, true);
  EXPECT_EQ(threads->focus_thread_count(), 2u);
  EXPECT_EQ(logs.count("Accessibility permission granted at runtime; starting AX fast path"), 1u);

  // Access is still granted, but the accessibility path exists by now, so neither an event nor a
  // third focus thread may appear.
  fire(WorkspaceEvent::AppActivated);
  barrier(handle);
  EXPECT_EQ(app.events().size(), 1u);
  EXPECT_EQ(threads->focus_thread_count(), 2u);
}

TEST_F(PlatformStart, TheRevealKeyIsReleasedOnWakeAndReportedAgainAfterIt) {
  auto handle = start_platform();
  ASSERT_TRUE(sim.settle());
  // The tap thread may still be setting up: wait for its tap to be on.
  ASSERT_TRUE(tap_enabled());

  // The default reveal modifier: Control and Alt.
  sim.inject_flags_changed(kEventFlagMaskControl | kEventFlagMaskAlternate);
  // The press must have gone through the tap before the wake is fired, or the wake would find
  // nothing held.
  ASSERT_TRUE(sim.settle());
  fire(WorkspaceEvent::SystemDidWake);
  // The flags are the same as before the wake, so the tap would see no change if the wake had not
  // reset its pressed flag. The second event below proves the reset.
  sim.inject_flags_changed(kEventFlagMaskControl | kEventFlagMaskAlternate);  // still held after the wake
  ASSERT_TRUE(sim.settle());
  barrier(handle);
  // Two presses with no release between them: the wake lets go of the reveal inside the engine
  // without a temp_reveal command, so no "pressed":false is tracked.
  EXPECT_EQ(app.rec().recorded_tracker().events(),
            (std::vector<std::string>{R"(dim_reveal {"pressed":true})", R"(dim_reveal {"pressed":true})"}));
  EXPECT_EQ(logs.count("system woke: resync reveal state + focus snapshot"), 1u);
}

TEST_F(PlatformStart, AGeneralEditSwitchesTheTapsCombination) {
  auto handle = start_platform();
  ASSERT_TRUE(tap_enabled());
  auto general = testing::engine_settings().general;
  general.reveal_modifier = "Ctrl+Shift";
  // Waiting for the reply matters here: the flags injected next are judged by the shared mode,
  // which has to hold the new combination already.
  ASSERT_TRUE(handle.apply_op(ConfigOp{ConfigOp::UpdateGeneral{general}}));
  sim.inject_flags_changed(kEventFlagMaskControl | kEventFlagMaskAlternate);  // the old combination: nothing
  // Lets go of all keys, so that the new combination starts from nothing held.
  sim.inject_flags_changed(0);
  sim.inject_flags_changed(kEventFlagMaskControl | kEventFlagMaskShift);
  ASSERT_TRUE(sim.settle());
  barrier(handle);
  EXPECT_EQ(app.rec().recorded_tracker().events(), std::vector<std::string>{R"(dim_reveal {"pressed":true})"});
}

TEST_F(PlatformStart, ADisplayChangeReachesTheEngineAndIsAnnounced) {
  auto handle = start_platform();
  sim.set_displays({kBuiltIn, kAbove});
  // Changing the simulated displays is one step and the notification another; the engine learns of
  // the second display through the handler that fire runs.
  fire(WorkspaceEvent::ScreenParametersChanged);
  barrier(handle);
  const auto state = handle.state();
  ASSERT_EQ(state.displays.size(), 2u);
  EXPECT_EQ(state.displays[1].frame.y, -1080);
  EXPECT_EQ(app.events(), std::vector<std::string>{"engine-state-changed"});
}

TEST_F(PlatformStart, AStalledEngineTimesOutWhileTheStateStillAnswers) {
  // Calls start itself because it needs a reply timeout of 100 ms, where the fixture's options
  // wait patiently.
  auto started = start(sim, app, testing::engine_settings(), [&] {
    auto o = options();
    o.reply_timeout = 100ms;
    return o;
  }());
  ASSERT_TRUE(started) << started.error();
  auto handle = started->handle;
  app.hold_saves(true);
  // Chosen because it changes the settings: the loop calls save_config while handling it, and the
  // held save blocks the engine thread there.
  handle.send(commands::UserCmd::activate_profile("standard"));  // saves: the engine stalls there
  // Without this wait the next request could be answered before the engine had stalled, and
  // nothing would time out.
  ASSERT_TRUE(app.wait_save_started(1));
  // Reads the shared copy and sends no message. The value is still the 40 of the start because the
  // stalled command has not been published.
  EXPECT_EQ(handle.state().intensity, 40);  // answers at once while the engine is busy
  auto late = handle.apply_op(ConfigOp{ConfigOp::CreateRule{"Finder", core::config::RuleType::DimExempt}});
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), "engine reply timeout");
  app.hold_saves(false);
  // The late edit was still applied; its reply went nowhere.
  auto cfg = handle.with_reply_timeout(tessmar::testing::kPatience).config();
  ASSERT_TRUE(cfg) << cfg.error();
  // The settings request queued up behind the late edit, so its answer already includes that
  // edit's rule.
  EXPECT_EQ(cfg->rules.size(), 1u);
}

// An app-event listener runs on the engine thread; a request it makes there
// would wait for its own reply, so it fails at once instead.
TEST_F(PlatformStart, ARequestFromTheEngineThreadFailsAtOnce) {
  // Ten seconds make a request that does wait stand out: it would hold up the engine thread and
  // end with the timeout's error, not the one expected here.
  auto handle = start_platform().with_reply_timeout(10s);
  std::mutex m;
  std::vector<std::string> errors;
  app.set_on_emit([&] {
    auto cfg = handle.config();
    auto op = handle.apply_op(ConfigOp{ConfigOp::DeleteProfile{"x"}});
    // Locked only after both requests. The list is written on the engine thread and read by the
    // test, which is why it needs a mutex at all.
    std::lock_guard lock(m);
    errors.push_back(cfg ? "ok" : cfg.error());
    errors.push_back(op ? "ok" : op.error());
  });
  // One toggle causes one event, so the hook runs once and leaves two errors, one for each
  // request.
  handle.send(commands::UserCmd::toggle());
  barrier(handle);
  // The hook refers to locals of this test while the app lives on through TearDown, so it is taken
  // off before they go out of scope.
  app.set_on_emit(nullptr);
  std::lock_guard lock(m);
  EXPECT_EQ(errors,
            (std::vector<std::string>{"engine call from the engine thread", "engine call from the engine thread"}));
}

TEST_F(PlatformStart, AStoppedEngineAnswersEngineStopped) {
  auto handle = start_platform();
  // The tap thread needs the desktop's run loops to finish, so without this the stop below could
  // not report that all have ended. TearDown calls both again, so each has to bear a second call.
  sim.shutdown();
  ASSERT_TRUE(threads->stop(tessmar::testing::kPatience));
  auto cfg = handle.config();
  ASSERT_FALSE(cfg);
  EXPECT_EQ(cfg.error(), "engine stopped");
  handle.send(commands::UserCmd::toggle());  // ignored
}

// The observer is the last step of the start, so the other threads are already running when it
// fails. They were registered in the fixture's set, and TearDown ends them through it.
TEST_F(PlatformStart, AWorkspaceObserverThatCannotBeMadeStopsTheStart) {
  sim.set_workspace_registration_fails(true);
  auto started = start(sim, app, testing::engine_settings(), options());
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "workspace observer could not be created");
}

// The driver is made before any thread is started, so this failure leaves only a registered
// channel for stop to close.
TEST_F(PlatformStart, AFactoryThatMakesNoDriverStopsTheStart) {
  auto o = options();
  o.make_driver = [] { return std::unique_ptr<core::engine::OverlayDriver>(); };
  auto started = start(sim, app, testing::engine_settings(), o);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "no overlay driver");
}

TEST_F(PlatformStart, ByDefaultTheEngineDrivesTheDesktopsOverlayWindows) {
  auto o = options();
  // An empty factory selects the desktop's own overlay driver, so the engine's calls end in
  // simulated windows and not in a record.
  o.make_driver = nullptr;
  auto started = start(sim, app, testing::engine_settings(), o);
  ASSERT_TRUE(started) << started.error();
  barrier(started->handle);
  // The barrier makes sure that the engine has handled its earlier messages; the overlay work it
  // handed on still waits in the manual loop until it is run here.
  loop.run_pending();  // the overlay tasks run on the main thread
  ASSERT_TRUE(sim.overlay("overlay-1-a"));
  ASSERT_TRUE(sim.overlay("overlay-1-b"));
  // The engine runs on its own thread, so a count of zero shows that it handed the window work
  // over and did not do it itself.
  EXPECT_EQ(sim.off_main_thread_calls(), 0u);
}

}  // namespace
}  // namespace tessmar::platform::start
