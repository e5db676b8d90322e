// Raising windows and the permission request.
#include "platform/focus/ax_actions.hpp"

#include <gtest/gtest.h>

#include "platform/focus/ax_fullscreen.hpp"
#include "platform/focus/ax_windows.hpp"
#include "support/platform/focus/focus_scene.hpp"

namespace tessmar::platform::focus {
namespace {

using test::Scene;

// Two applications share the screen: window 1 belongs to Mail (200), windows 2 to 4 to Editor
// (100), so a number can exist and still belong to the wrong process.
class RaiseWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    scene.app(100, "Editor");
    scene.app(200, "Mail");
    scene.window(1, 200, {0, 0, 300, 300});
    scene.window(2, 100, {0, 0, 300, 300});
    scene.window(3, 100, {0, 0, 300, 300});
    scene.window(4, 100, {0, 0, 300, 300});
  }
  std::size_t raise(std::int32_t pid, std::vector<std::uint32_t> wids) {
    return raise_windows(scene.desktop.accessibility(), pid, wids);
  }
  Scene scene;
};

TEST_F(RaiseWindows, RaisesInTheOrderGivenAndCountsOnlyTheProcesssWindows) {
  // Window 1 is Mail's, 99 does not exist.
  EXPECT_EQ(raise(100, {4, 1, 99, 2}), 2u);
  EXPECT_EQ(scene.desktop.raised_windows(), (std::vector<std::uint32_t>{4, 2}));
  // Each raise puts its window on top, so the last one raised, 2, ends up in front of 4.
  EXPECT_EQ(scene.desktop.z_order().front(), 2);
}

TEST_F(RaiseWindows, CountsOnlySucceededActions) {
  // Window 3 is found but its action fails, and window 4 is missing from the accessibility list,
  // so of 2, 3 and 4 only window 2 counts.
  scene.desktop.edit_window(3, [](sim::SimWindow& w) { w.ax_raise_fails = true; });
  scene.desktop.edit_window(4, [](sim::SimWindow& w) { w.ax_listed = false; });
  EXPECT_EQ(raise(100, {2, 3, 4}), 1u);
}

TEST_F(RaiseWindows, NothingToRaise) {
  EXPECT_EQ(raise(100, {}), 0u);
  sim::AxProcessFaults no_element;
  no_element.element_fails = true;
  scene.desktop.set_ax_faults(100, no_element);
  EXPECT_EQ(raise(100, {2}), 0u);
  sim::AxProcessFaults no_attributes;
  no_attributes.attributes_fail = true;
  scene.desktop.set_ax_faults(100, no_attributes);
  EXPECT_EQ(raise(100, {2}), 0u);
  // Clears the earlier faults, so that the next 0 comes from the missing trust alone.
  scene.desktop.set_ax_faults(100, {});
  scene.desktop.set_trusted(false);
  EXPECT_EQ(raise(100, {2}), 0u);
  EXPECT_TRUE(scene.desktop.raised_windows().empty());
}

TEST_F(RaiseWindows, ElementsAreReleased) {
  // Counted before the call, so application and window elements made on the way must all be gone
  // again when it returns.
  const long before = scene.desktop.live_elements();
  raise(100, {2, 3});
  EXPECT_EQ(scene.desktop.live_elements(), before);
}

TEST(RequestAccessibility, PromptsOnlyWhenNotTrusted) {
  Scene scene;
  // A new scene is trusted, so the first request answers true without a prompt.
  EXPECT_TRUE(ax_request_accessibility(scene.desktop.accessibility()));
  EXPECT_EQ(scene.desktop.prompts_shown(), 0);
  scene.desktop.set_trusted(false);
  EXPECT_FALSE(ax_request_accessibility(scene.desktop.accessibility()));
  EXPECT_EQ(scene.desktop.prompts_shown(), 1);
}

TEST(AxWindowFullscreen, MatchingWindowThenFocusedWindow) {
  Scene scene;
  scene.app(100, "Editor");
  scene.window(1, 100, {0, 0, 300, 300});
  scene.window(2, 100, {0, 0, 300, 300});
  Accessibility& ax = scene.desktop.accessibility();
  scene.desktop.edit_window(2, [](sim::SimWindow& w) { w.ax_full_screen = true; });
  EXPECT_EQ(ax_window_fullscreen(ax, 100, 2), true);
  // A readable false is an answer of its own and does not lead on to the focused window.
  EXPECT_EQ(ax_window_fullscreen(ax, 100, 1), false);
  // Window 1 unreadable: the focused window (set to 2) answers.
  scene.desktop.edit_window(1, [](sim::SimWindow& w) { w.ax_full_screen = std::nullopt; });
  scene.desktop.set_ax_focused_window(100, 2);
  EXPECT_EQ(ax_window_fullscreen(ax, 100, 1), true);
  // No matching element either: the focused window again.
  EXPECT_EQ(ax_window_fullscreen(ax, 100, 77), true);
  // Now the focused window is 1, whose attribute does not read, so both ways fail and the result
  // is empty, not false.
  scene.desktop.set_ax_focused_window(100, 1);
  EXPECT_EQ(ax_window_fullscreen(ax, 100, 77), std::nullopt);
  sim::AxProcessFaults no_element;
  no_element.element_fails = true;
  scene.desktop.set_ax_faults(100, no_element);
  // Window 2 answered true before; without an application element neither it nor the focused
  // window can be reached.
  EXPECT_EQ(ax_window_fullscreen(ax, 100, 2), std::nullopt);
}

TEST(AxValueAsBool, BooleansAndNumbers) {
  EXPECT_EQ(as_bool(AxValue(true)), true);
  EXPECT_EQ(as_bool(AxValue(std::int64_t{0})), false);
  // A number other than 0 counts as true, not just 1.
  EXPECT_EQ(as_bool(AxValue(std::int64_t{2})), true);
  EXPECT_EQ(as_bool(AxValue(1.0)), true);
  // Text gives no answer, even when it looks like a number.
  EXPECT_EQ(as_bool(AxValue(std::string("1"))), std::nullopt);
}

}  // namespace
}  // namespace tessmar::platform::focus
