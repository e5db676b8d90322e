#include "support/platform/sim/render.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "support/platform/sim/manual_loop.hpp"
#include "support/platform/sim/palette.hpp"
#include "support/platform/sim/sim_desktop.hpp"

namespace tessmar::platform::sim {
namespace {

// Two displays side by side; the editor's window stays bright in front of a
// half-dimming overlay that covers display 1, the chat window behind it is dimmed.
class RenderScene : public ::testing::Test {
 protected:
  void SetUp() override {
    sim.set_displays({SimDisplay{Rect{0, 0, 400, 300}, 1}, SimDisplay{Rect{400, 0, 200, 150}, 2}});
    ASSERT_TRUE(sim.add_app(SimApp{.pid = 100, .owner_name = "Editor"}));
    ASSERT_TRUE(sim.add_app(SimApp{.pid = 200, .owner_name = "Chat"}));
    ASSERT_TRUE(sim.add_window(SimWindow{.wid = 11, .pid = 100, .bounds = Rect{20, 20, 150, 150}}));
    ASSERT_TRUE(sim.add_window(SimWindow{.wid = 21, .pid = 200, .bounds = Rect{200, 100, 150, 150}}));
    overlay = sim.overlay_windows().build("overlay-1-b", Rect{0, 0, 400, 300});
    ASSERT_TRUE(overlay);
    auto* n = overlay->native();
    n->set_background_color(WindowColor::srgb(0, 0, 0));
    n->set_alpha(0.5);
    n->order_window(WindowOrderingMode::Below, 11);
  }
  ManualLoop loop;
  SimDesktop sim{loop};
  std::unique_ptr<OverlayWindow> overlay;
};

TEST_F(RenderScene, WritesAPngOfTheDisplaysUnion) {
  const auto path =
      (std::filesystem::temp_directory_path() / ("tessmar-render-" + std::to_string(getpid()) + ".png")).string();
  ASSERT_TRUE(sim.render_png(path, 2.0));
  auto picture = read_png(path);
  std::remove(path.c_str());
  ASSERT_TRUE(picture) << picture.error();
  EXPECT_EQ(picture->width, 1200u);
  EXPECT_EQ(picture->height, 600u);
}

TEST_F(RenderScene, TheAnchorStaysBrightAndWhatLiesBehindIsDimmed) {
  auto picture = sim.render(1.0);
  ASSERT_TRUE(picture) << picture.error();
  const Rgb editor = app_color(0);
  const Rgb chat = app_color(1);
  auto half = [](Rgb c) {
    return Rgb{static_cast<std::uint8_t>((c[0] + 1) / 2), static_cast<std::uint8_t>((c[1] + 1) / 2),
               static_cast<std::uint8_t>((c[2] + 1) / 2)};
  };
  EXPECT_EQ(picture->rgb(90, 100), editor);                 // inside the bright window
  EXPECT_EQ(picture->rgb(300, 200), half(chat));            // the chat window, dimmed
  EXPECT_EQ(picture->rgb(380, 10), half(kDesktopColor));   // the desktop of display 1, dimmed
  EXPECT_EQ(picture->rgb(500, 50), kDesktopColor);          // display 2 has no overlay
  EXPECT_EQ(picture->rgb(500, 200), kOutsideColor);         // below display 2: no display

  // With the overlay in front of everything, the editor is dimmed too.
  overlay->native()->order_front_regardless();
  picture = sim.render(1.0);
  EXPECT_EQ(picture->rgb(90, 100), half(editor));

  // A clear overlay dims nothing.
  overlay->native()->set_background_color(WindowColor::clear_color());
  picture = sim.render(1.0);
  EXPECT_EQ(picture->rgb(300, 200), chat);
}

TEST(Render, FailsWithoutDisplays) {
  ManualLoop loop;
  SimDesktop sim{loop};
  EXPECT_FALSE(sim.render());
  EXPECT_FALSE(sim.render_png("/nonexistent-dir/x.png"));
}

}  // namespace
}  // namespace tessmar::platform::sim
