// The overlay driver on a real X server: what its members' opacities do
// while settings are saved and while a display cross-fades.
// GoogleTest first: X.h defines None, which its headers use as a name.
#include <gtest/gtest.h>

#include "platform/overlay/desktop_overlay_driver.hpp"

#include <algorithm>
#include <array>

#include "platform/x11/overlay_window.hpp"
#include "support/platform/x11/desktop_fixture.hpp"

namespace tessmar::platform::x11 {
namespace {

using core::displays::DisplaySettings;
using core::displays::Rect;
using core::engine::HighlightTarget;
using testing::DesktopTest;

constexpr double kOpacity = 0.4;  // the default intensity, 40 %
constexpr double kPropertyStep = 1.0 / 4294967295.0;

class DriverOnX11 : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    window_ = client_->make_window(window_description("Editor", 1001, 60, 60, 0xFFFFFF));
    client_->activate(window_);
    driver_ = std::make_unique<overlay::DesktopOverlayDriver>(*desktop_);
  }

  void TearDown() override {
    // The driver leaves its windows to the main loop, to end while the
    // desktop is there.
    driver_.reset();
    loop_.run_pending();
    DesktopTest::TearDown();
  }

  static DisplaySettings display(std::array<std::uint8_t, 3> colour) {
    DisplaySettings d;
    d.id = "1";
    d.frame = Rect{0, 0, 1280, 800};
    d.color = colour;
    return d;
  }

  HighlightTarget target() const {
    HighlightTarget t;
    t.rects = {Rect{60, 60, 200, 150}};
    t.anchor_wid = static_cast<std::uint32_t>(window_);
    t.app_changed = true;
    return t;
  }

  // Both members' windows, a then b.
  std::array<Window, 2> members() {
    std::array<Window, 2> out{None, None};
    driver_->inspect([&](const overlay::OverlayInner& inner) {
      const auto& pair = inner.pairs.at("1");
      for (std::size_t i = 0; i < 2; ++i) out[i] = static_cast<Window>(pair.members[i].native->window_number());
    });
    loop_.run_pending();
    return out;
  }

  double opacity(Window w) {
    return static_cast<double>(client_->cardinal(w, "_NET_WM_WINDOW_OPACITY").value_or(0)) / 4294967295.0;
  }

  // Runs the fade timers step by step for `steps` steps and reads both
  // members' opacities after each (a, b).
  std::vector<std::array<double, 2>> sample(int steps) {
    const auto windows = members();
    std::vector<std::array<double, 2>> out;
    for (int i = 0; i <= steps; ++i) {
      desktop_->sync();
      out.push_back({opacity(windows[0]), opacity(windows[1])});
      loop_.advance(kFadeStep);
    }
    return out;
  }

  // Shown around the window, the first fade-in over.
  void shown() {
    driver_->reconcile_displays({display({0, 0, 0})});
    driver_->retarget(target(), true);
    loop_.run_pending();
    (void)sample(20);
  }

  static double darkness(const std::array<double, 2>& o) { return 1.0 - (1.0 - o[0]) * (1.0 - o[1]); }

  Window window_ = None;
  std::unique_ptr<overlay::DesktopOverlayDriver> driver_;
};

// Saving settings unchanged (the intensity slider let go, any edit that
// sends the same target again) changes nothing on screen.
TEST_F(DriverOnX11, SavingUnchangedSettingsChangesNoOpacity) {
  shown();
  const auto before = sample(0).front();
  EXPECT_NEAR(std::max(before[0], before[1]), kOpacity, kPropertyStep);
  EXPECT_EQ(std::min(before[0], before[1]), 0.0);
  driver_->reconcile_displays({display({0, 0, 0})});
  driver_->retarget(target(), true);
  loop_.run_pending();
  for (const auto& o : sample(20)) EXPECT_EQ(o, before);
}

// A new colour cross-fades the pair: the two members' combined darkness
// stays at the target's all along (fading each on its own, it would sag to
// about two thirds half-way).
TEST_F(DriverOnX11, ACrossFadeKeepsTheCombinedDarkness) {
  shown();
  driver_->reconcile_displays({display({0, 0, 255})});
  driver_->retarget(target(), true);
  loop_.run_pending();
  const auto samples = sample(20);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    EXPECT_GE(darkness(samples[i]), kOpacity - 4 * kPropertyStep)
        << "step " << i << ": " << samples[i][0] << " and " << samples[i][1];
  }
  // It did cross-fade: both members were seen part-way, and the other one shows now.
  EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](const auto& o) { return o[0] > 0.01 && o[1] > 0.01; }));
  const auto end = samples.back();
  EXPECT_NEAR(std::max(end[0], end[1]), kOpacity, kPropertyStep);
  EXPECT_EQ(std::min(end[0], end[1]), 0.0);
  EXPECT_NE(std::max_element(end.begin(), end.end()) - end.begin(),
            std::max_element(samples.front().begin(), samples.front().end()) - samples.front().begin());
}

}  // namespace
}  // namespace tessmar::platform::x11
