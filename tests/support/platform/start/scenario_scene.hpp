#pragma once
// The end-to-end scene: the real platform start on the simulated desktop with
// two displays side by side and a few applications, the main-thread loop a
// sim::ManualLoop pumped by the test thread.
//
// Display "1" (primary, 1512 x 982) holds Safari's window 101 and Mail's
// window 201 (partly in front of 101); display "2" (1920 x 1080, to the
// right) holds Notes' window 301 and Mail's window 202. Safari is frontmost
// at start.
//
// Determinism: the focus polling thread takes its first snapshot at start and
// then waits an hour, so focus changes reach the engine only as the test
// sends them (application switches through the workspace observer,
// accessibility notifications through the accessibility thread). `sync()`
// waits, boundedly, until everything the test set off has been handled by
// the engine and its overlay work has run on the main thread.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/clock/clock.hpp"
#include "core/config/app_config.hpp"
#include "log/log.hpp"
#include "platform/start/platform_start.hpp"
#include "support/fake_clock.hpp"
#include "support/log_capture.hpp"
#include "support/patience.hpp"
#include "support/platform/sim/manual_loop.hpp"
#include "support/platform/sim/sim_desktop.hpp"
#include "support/recording_app.hpp"

namespace tessmar::platform::start::scenario {

using core::displays::Rect;
using sim::SimApp;
using sim::SimDesktop;
using sim::SimDisplay;
using sim::SimWindow;
using sim::WorkspaceEvent;

inline constexpr std::int32_t kOwnPid = 4242;
inline constexpr std::int32_t kSafari = 100;  // app A: window 101 on display 1
inline constexpr std::int32_t kMail = 200;    // app B: window 201 on display 1, 202 on display 2
inline constexpr std::int32_t kNotes = 300;   // app C: window 301 on display 2
inline constexpr std::int32_t kDock = 400;    // the dock: window 401 (added by the exempt step)
inline constexpr std::uint32_t kSafariWindow = 101;
inline constexpr std::uint32_t kMailWindow = 201;
inline constexpr std::uint32_t kMailWindow2 = 202;
inline constexpr std::uint32_t kNotesWindow = 301;
inline constexpr std::uint32_t kDockWindow = 401;

inline const Rect kDisplay1{0, 0, 1512, 982};
inline const Rect kDisplay2{1512, 0, 1920, 1080};
inline const Rect kSafariBounds{80, 90, 820, 600};
inline const Rect kMailBounds{640, 260, 780, 560};
inline const Rect kMail2Bounds{2500, 560, 820, 440};
inline const Rect kNotesBounds{1760, 120, 1000, 640};
inline const Rect kDockBounds{356, 900, 800, 72};

inline constexpr std::chrono::milliseconds kWait = ::tessmar::testing::kPatience;

// The first-start settings with the reveal key on Control+Shift.
inline core::config::AppConfig scenario_config() {
  auto cfg = core::config::AppConfig::defaults();
  cfg.general.reveal_modifier = "Ctrl+Shift";
  return cfg;
}

// Where the pictures of the scene go: "scenario" in the build folder (the
// test binary sits in its "tests" folder).
inline std::filesystem::path picture_folder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  auto build = ec ? std::filesystem::current_path() : exe.parent_path().parent_path();
  return build / "scenario";
}

class Scene {
 public:
  Scene() {
    log::set_stdout_enabled(false);
    clock.set_local(2024, 5, 6, 12, 0);
    desk.set_own_process(kOwnPid, "tessmar");
    desk.set_displays(
        {SimDisplay{kDisplay1, 1, 2.0, "Built-in Retina Display"}, SimDisplay{kDisplay2, 2, 1.0, "External"}});
    EXPECT_TRUE(desk.add_app(SimApp{kSafari, "Safari"}));
    EXPECT_TRUE(desk.add_app(SimApp{kMail, "Mail"}));
    EXPECT_TRUE(desk.add_app(SimApp{kNotes, "Notes"}));
    EXPECT_TRUE(desk.add_app(SimApp{kDock, "Plank"}));
    EXPECT_TRUE(desk.add_window(SimWindow{.wid = kNotesWindow, .pid = kNotes, .bounds = kNotesBounds}));
    EXPECT_TRUE(desk.add_window(SimWindow{.wid = kMailWindow2, .pid = kMail, .bounds = kMail2Bounds}));
    EXPECT_TRUE(desk.add_window(SimWindow{.wid = kMailWindow, .pid = kMail, .bounds = kMailBounds}));
    EXPECT_TRUE(desk.add_window(SimWindow{.wid = kSafariWindow, .pid = kSafari, .bounds = kSafariBounds}));
    EXPECT_TRUE(desk.focus_window(kSafariWindow));
  }

  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  ~Scene() { stop(); }

  // Starts the platform and waits for the first snapshot's dimming.
  ::testing::AssertionResult start(core::config::AppConfig cfg = scenario_config()) {
    StartOptions options;
    options.clock = &clock;
    options.poll_period = std::chrono::hours(1);
    options.reply_timeout = kWait;  // sync() waits on the engine: a busy machine may answer late
    options.threads = threads;
    auto r = ::tessmar::platform::start::start(desk, app, std::move(cfg), std::move(options));
    if (!r) return ::testing::AssertionFailure() << "start failed: " << r.error();
    started.emplace(std::move(*r));
    if (!wait_until([&] { return shown("1").has_value(); }))
      return ::testing::AssertionFailure() << "the first snapshot never dimmed display 1";
    // The modifier tap listens on a thread of its own, started with the rest.
    if (!wait_until([&] { return desk.any_tap_enabled(); }))
      return ::testing::AssertionFailure() << "the reveal tap never listened";
    return sync();
  }

  engine_channel::EngineHandle& handle() { return started->handle; }

  // Pumps the main loop until `done` holds or the time limit passes.
  bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = kWait) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      loop.run_pending();
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // Runs the workspace handlers the test fired, waits for the accessibility
  // notifications and modifier events it injected, then for the engine to
  // have handled every message sent so far (a settings request is answered
  // only after them), then runs the overlay tasks those messages posted.
  ::testing::AssertionResult sync() {
    loop.run_pending();
    if (!desk.settle(kWait)) return ::testing::AssertionFailure() << "run-loop callbacks did not settle";
    if (auto cfg = handle().config(); !cfg) return ::testing::AssertionFailure() << "engine: " << cfg.error();
    loop.run_pending();
    return ::testing::AssertionSuccess();
  }

  // The user clicks a window of another application: it comes to the front
  // and the workspace reports the activation.
  ::testing::AssertionResult switch_to(std::uint32_t wid) {
    if (!desk.focus_window(wid)) return ::testing::AssertionFailure() << "no window " << wid;
    if (desk.fire(WorkspaceEvent::AppActivated) == 0) return ::testing::AssertionFailure() << "no workspace observer";
    return sync();
  }

  // The frontmost application reports a window change through accessibility
  // (once the accessibility thread observes it).
  ::testing::AssertionResult notify_window_change(std::int32_t pid, std::uint32_t wid) {
    if (!wait_until([&] { return desk.observer_count(pid) > 0; }))
      return ::testing::AssertionFailure() << "no accessibility observer of pid " << pid;
    if (desk.post_ax_notification(pid, kAxFocusedWindowChangedNotification, wid) == 0)
      return ::testing::AssertionFailure() << "notification reached no observer";
    return sync();
  }

  // Stops the platform's threads (idempotent).
  void stop() {
    if (stopped_) return;
    stopped_ = true;
    desk.shutdown();
    if (started) {
      EXPECT_TRUE(threads->stop(kWait)) << "platform threads did not end";
    }
    loop.stop();
  }

  // --- What the overlays show ---

  // Live (not destroyed) overlays of a display, in build order.
  std::vector<sim::OverlayState> live(const std::string& display) const {
    std::vector<sim::OverlayState> out;
    const std::string prefix = "overlay-" + display + "-";
    for (auto& o : desk.overlays())
      if (!o.destroyed && o.label.starts_with(prefix)) out.push_back(o);
    return out;
  }

  // The display's overlay that shows the dimming (alpha above 0), if one does.
  std::optional<sim::OverlayState> shown(const std::string& display) const {
    std::optional<sim::OverlayState> out;
    for (auto& o : live(display))
      if (o.on_screen && o.alpha > 0) out = o;
    return out;
  }

  // Every overlay of the display is transparent (none shows the dimming).
  ::testing::AssertionResult hidden(const std::string& display) const {
    for (auto& o : live(display))
      if (o.alpha != 0.0) return ::testing::AssertionFailure() << o.label << " has alpha " << o.alpha;
    return ::testing::AssertionSuccess();
  }

  std::optional<std::size_t> z_index(std::int64_t number) const {
    const auto z = desk.z_order();
    auto it = std::find(z.begin(), z.end(), number);
    if (it == z.end()) return std::nullopt;
    return static_cast<std::size_t>(it - z.begin());
  }

  bool is_overlay(std::int64_t number) const {
    for (auto& o : desk.overlays())
      if (o.number == number) return true;
    return false;
  }

  // The display's shown overlay lies behind `anchor` with nothing but the
  // program's own overlays between them, at `alpha`.
  ::testing::AssertionResult dimmed_below(const std::string& display, std::uint32_t anchor, double alpha = 0.4) const {
    auto o = shown(display);
    if (!o) return ::testing::AssertionFailure() << "display " << display << " shows no overlay";
    if (o->alpha != alpha) return ::testing::AssertionFailure() << o->label << " has alpha " << o->alpha;
    const auto z = desk.z_order();
    const auto i = z_index(anchor);
    const auto j = z_index(o->number);
    if (!i || !j) return ::testing::AssertionFailure() << o->label << " or window " << anchor << " not on screen";
    if (*j <= *i) return ::testing::AssertionFailure() << o->label << " is in front of window " << anchor;
    for (auto k = *i + 1; k < *j; ++k)
      if (!is_overlay(z[k]))
        return ::testing::AssertionFailure() << "window " << z[k] << " lies between " << anchor << " and " << o->label;
    return ::testing::AssertionSuccess();
  }

  // The display's shown overlay lies in front of every application window:
  // the whole display is dimmed.
  ::testing::AssertionResult dimmed_completely(const std::string& display, double alpha = 0.4) const {
    auto o = shown(display);
    if (!o) return ::testing::AssertionFailure() << "display " << display << " shows no overlay";
    if (o->alpha != alpha) return ::testing::AssertionFailure() << o->label << " has alpha " << o->alpha;
    for (auto n : desk.z_order()) {
      if (n == o->number) return ::testing::AssertionSuccess();
      if (!is_overlay(n)) return ::testing::AssertionFailure() << "window " << n << " lies in front of " << o->label;
    }
    return ::testing::AssertionFailure() << o->label << " is not on screen";
  }

  // --- What the shell was told ---

  // The app events emitted since the last clear, by name.
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const auto& c : app.calls()) {
      if (!c.starts_with("emit ")) continue;
      auto rest = c.substr(5);
      out.push_back(rest.substr(0, rest.find(' ')));
    }
    return out;
  }

  // The payload of the last emit of an event (null when none).
  nlohmann::json last_payload(const std::string& event) const {
    nlohmann::json out;
    const std::string prefix = "emit " + event;
    for (const auto& c : app.calls()) {
      if (c == prefix) {
        out = nullptr;
      } else if (c.starts_with(prefix + " ")) {
        out = nlohmann::json::parse(c.substr(prefix.size() + 1));
      }
    }
    return out;
  }

  std::size_t saves() const {
    const auto calls = app.calls();
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), "save"));
  }

  sim::ManualLoop loop;
  SimDesktop desk{loop};
  testing::RecordingApp app;
  testing::FakeClock clock;
  testing::LogCapture logs;
  std::shared_ptr<PlatformThreads> threads = std::make_shared<PlatformThreads>();
  std::optional<Started> started;

 private:
  bool stopped_ = false;
};

}  // namespace tessmar::platform::start::scenario
