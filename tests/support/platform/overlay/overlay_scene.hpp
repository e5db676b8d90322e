#pragma once
// Shared scene of the overlay tests: a simulated desktop with two
// applications, a settings window of the program's own, a Dock strip on
// another layer, and a settable monotonic clock for the throttles.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "log/log.hpp"
#include "platform/overlay/ordering_throttle.hpp"
#include "platform/overlay/overlay_member.hpp"
#include "support/log_capture.hpp"
#include "support/platform/sim/manual_loop.hpp"
#include "support/platform/sim/sim_desktop.hpp"

namespace tessmar::platform::overlay::test {

using core::displays::Rect;
using sim::SimApp;
using sim::SimDesktop;
using sim::SimWindow;

inline constexpr std::int32_t kOwnPid = 4242;
inline constexpr std::int32_t kSafari = 100;  // windows 101, 102 (display 1), 103 (off screen)
inline constexpr std::int32_t kMail = 200;    // windows 201 (display 2), 202
inline constexpr std::int32_t kDock = 300;    // window 301, layer 20
inline constexpr std::uint32_t kSettingsWindow = 4300;

inline const Rect kDisplay1{0, 0, 1512, 982};
inline const Rect kDisplay2{1512, 0, 1920, 1080};

// A monotonic clock the test moves by hand; the throttles start empty.
class ThrottleClock {
 public:
  ThrottleClock() {
    reset_ordering_throttles();
    set_monotonic_clock([this] { return now_; });
  }
  ~ThrottleClock() {
    set_monotonic_clock({});
    reset_ordering_throttles();
  }
  void advance(std::chrono::milliseconds by) { now_ += by; }

 private:
  MonotonicInstant now_ = MonotonicInstant{} + std::chrono::hours(1);
};

struct Scene {
  Scene() {
    log::set_stdout_enabled(false);
    desk.set_own_process(kOwnPid, "tessmar");
    EXPECT_TRUE(desk.add_app(SimApp{kSafari, "Safari"}));
    EXPECT_TRUE(desk.add_app(SimApp{kMail, "Mail"}));
    EXPECT_TRUE(desk.add_app(SimApp{kDock, "Dock"}));
    EXPECT_TRUE(desk.add_window(SimWindow{.wid = 101, .pid = kSafari, .bounds = Rect{100, 100, 800, 600}}));
    EXPECT_TRUE(desk.add_window(SimWindow{.wid = 102, .pid = kSafari, .bounds = Rect{200, 150, 800, 600}}));
    EXPECT_TRUE(desk.add_window(SimWindow{.wid = 201, .pid = kMail, .bounds = Rect{1700, 100, 900, 700}}));
    EXPECT_TRUE(desk.add_window(SimWindow{.wid = 202, .pid = kMail, .bounds = Rect{1800, 200, 900, 700}}));
    EXPECT_TRUE(
        desk.add_window(SimWindow{.wid = 103, .pid = kSafari, .bounds = Rect{0, 0, 500, 500}, .on_screen = false}));
  }

  // A window of the program's own process (the settings window).
  void add_settings_window() {
    EXPECT_TRUE(desk.add_window(SimWindow{.wid = kSettingsWindow, .pid = kOwnPid, .bounds = Rect{300, 200, 680, 580}}));
  }
  void add_dock() {
    EXPECT_TRUE(desk.add_window(SimWindow{.wid = 301, .pid = kDock, .layer = 20, .bounds = Rect{0, 900, 1512, 82}}));
  }

  std::int64_t number_of(const std::string& label) const {
    auto o = desk.overlay(label);
    EXPECT_TRUE(o) << label;
    return o ? o->number : 0;
  }

  std::optional<std::size_t> z_index(std::int64_t number) const {
    const auto z = desk.z_order();
    auto it = std::find(z.begin(), z.end(), number);
    if (it == z.end()) return std::nullopt;
    return static_cast<std::size_t>(it - z.begin());
  }

  // The overlay lies behind the anchor with nothing but the program's own
  // overlays between them.
  ::testing::AssertionResult directly_below(const std::string& label, std::int64_t anchor) const {
    const auto z = desk.z_order();
    const auto i = z_index(anchor);
    const auto j = z_index(number_of(label));
    if (!i || !j) return ::testing::AssertionFailure() << label << " or " << anchor << " not on screen";
    if (*j <= *i) return ::testing::AssertionFailure() << label << " is in front of " << anchor;
    std::vector<std::int64_t> overlay_numbers;
    for (const auto& o : desk.overlays()) overlay_numbers.push_back(o.number);
    for (auto k = *i + 1; k < *j; ++k)
      if (std::find(overlay_numbers.begin(), overlay_numbers.end(), z[k]) == overlay_numbers.end())
        return ::testing::AssertionFailure() << "window " << z[k] << " lies between " << anchor << " and " << label;
    return ::testing::AssertionSuccess();
  }

  // The call texts of one overlay ("set_alpha 0.4", ...), in order.
  std::vector<std::string> calls_of(const std::string& label) const {
    std::vector<std::string> out;
    for (const auto& c : desk.overlay_calls())
      if (c.label == label) out.push_back(c.args.empty() ? c.op : c.op + " " + c.args);
    return out;
  }
  std::size_t count_calls(const std::string& op) const {
    const auto calls = desk.overlay_calls();
    return static_cast<std::size_t>(
        std::count_if(calls.begin(), calls.end(), [&](const sim::OverlayCall& c) { return c.op == op; }));
  }

  // Builds an overlay window the way the driver does, covering display 1.
  OverlayMember build(const std::string& label) {
    auto m = create_overlay(desk.overlay_windows(), label, kDisplay1);
    EXPECT_TRUE(m) << label;
    return m ? std::move(*m) : OverlayMember{};
  }

  sim::ManualLoop loop;
  SimDesktop desk{loop};
  testing::LogCapture logs;
};

class OverlayScene : public ::testing::Test, public Scene {};

}  // namespace tessmar::platform::overlay::test
