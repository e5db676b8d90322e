// The focus snapshot on a real desktop: another application's fullscreen
// window behind the focused one does not count as fullscreen (the window
// list holds every window of the desktop, seen or hidden).
// GoogleTest first: X.h defines None, which its headers use as a name.
#include <gtest/gtest.h>

#include "platform/focus/snapshot.hpp"

#include "platform/displays/current_displays.hpp"
#include "support/platform/x11/desktop_fixture.hpp"

namespace tessmar::platform::x11 {
namespace {

using testing::DesktopTest;

class FocusSnapshotTest : public DesktopTest {
 protected:
  // The snapshot once the desktop sees `pid` frontmost.
  core::engine::WindowInfo focused_on(std::int32_t pid) {
    EXPECT_TRUE(frontmost_becomes(pid));
    focus::FocusSources sources(*desktop_);
    const auto event = focus::snapshot_focus(sources, displays::current_displays(*desktop_), std::nullopt);
    const auto* focused = std::get_if<core::engine::FocusEvent::Focused>(&event.value);
    EXPECT_NE(focused, nullptr);
    return focused != nullptr ? focused->window : core::engine::WindowInfo{};
  }
};

TEST_F(FocusSnapshotTest, AFullscreenWindowBehindTheFocusedOneDoesNotCount) {
  auto movie = window_description("Movie", 1005, 0, 0);
  movie.fullscreen = true;
  const Window f = client_->make_window(movie);
  const Window e = client_->make_window(window_description("Editor", 1006, 300, 60));
  client_->activate(e);
  const auto editor = focused_on(1006);
  EXPECT_EQ(editor.wid, static_cast<std::uint32_t>(e));
  EXPECT_FALSE(editor.fullscreen);
  EXPECT_TRUE(editor.fullscreen_rects.empty());

  // In front, the fullscreen window is the focused one and fullscreen.
  client_->activate(f);
  const auto player = focused_on(1005);
  EXPECT_EQ(player.wid, static_cast<std::uint32_t>(f));
  EXPECT_TRUE(player.fullscreen);
}

}  // namespace
}  // namespace tessmar::platform::x11
