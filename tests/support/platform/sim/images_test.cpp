/*
 * Checks the simulated application list and the images that come with it, using one ordinary
 * application, one without an icon and one that is not listed. Images are encoded and decoded
 * again to prove they are real PNGs, and then each source of images is made to fail in turn.
 */
#include "support/platform/sim/images.hpp"

#include <gtest/gtest.h>

#include "support/platform/sim/manual_loop.hpp"
#include "support/platform/sim/png.hpp"
#include "support/platform/sim/sim_desktop.hpp"

namespace tessmar::platform::sim {
namespace {

class IconScene : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.add_app(SimApp{.pid = 100,
                                   .owner_name = "Safari",
                                   .bundle_path = "/Applications/Safari.app",
                                   .executable_path = "/Applications/Safari.app/Contents/MacOS/Safari",
                                   .localized_name = "Safari"}));
    ASSERT_TRUE(sim.add_app(SimApp{.pid = 200, .owner_name = "helper", .has_icon = false}));
    ASSERT_TRUE(sim.add_app(SimApp{.pid = 300, .owner_name = "daemon", .listed = false}));
  }
  ManualLoop loop;
  SimDesktop sim{loop};
};

TEST_F(IconScene, RunningApplicationsInOrder) {
  auto apps = sim.running_applications().applications();
  // The unlisted daemon is left out, and looking it up by pid below fails just as for an unknown
  // pid.
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps[0].pid, 100);
  EXPECT_EQ(apps[0].bundle_path, "/Applications/Safari.app");
  EXPECT_EQ(apps[0].localized_name, "Safari");
  EXPECT_TRUE(apps[0].icon);
  EXPECT_EQ(apps[1].pid, 200);
  EXPECT_FALSE(apps[1].icon);
  EXPECT_FALSE(apps[1].executable_path);
  EXPECT_TRUE(sim.running_applications().application(100));
  EXPECT_FALSE(sim.running_applications().application(300));
  EXPECT_FALSE(sim.running_applications().application(999));
}

TEST_F(IconScene, ImagesEncodeAsSmallPngs) {
  auto app = sim.running_applications().application(100);
  auto file = sim.images().file_icon("/usr/bin/helper");
  auto symbol = sim.images().system_symbol(kFallbackSymbolName);
  ASSERT_TRUE(file);
  ASSERT_TRUE(symbol);
  // Takes one image of each kind, so all three shapes go through the encoder.
  for (const Image* image : {&*app->icon, &*file, &*symbol}) {
    auto png = sim.images().png_data(*image);
    ASSERT_TRUE(png);
    auto picture = decode_png(*png);
    ASSERT_TRUE(picture) << picture.error();
    EXPECT_EQ(picture->width, 16u);
    EXPECT_EQ(picture->height, 16u);
  }
  // Different applications get different icons.
  ASSERT_TRUE(sim.add_app(SimApp{.pid = 400, .owner_name = "Mail"}));
  auto other = sim.running_applications().application(400);
  // Both icons have the same shape, so the bytes can differ only through the color.
  EXPECT_NE(sim.images().png_data(*other->icon), sim.images().png_data(*app->icon));
}

TEST_F(IconScene, ImageFailures) {
  // The symbol is still available here, so it is the name that fails; next the right name fails
  // because the symbol is switched off.
  EXPECT_FALSE(sim.images().system_symbol("star"));
  sim.set_symbol_available(false);
  EXPECT_FALSE(sim.images().system_symbol(kFallbackSymbolName));
  sim.set_file_icons_available(false);
  EXPECT_FALSE(sim.images().file_icon("/usr/bin/helper"));
  auto app = sim.running_applications().application(100);
  // The icon was obtained before the switch, so the failure lies in encoding and not in getting
  // the image.
  sim.set_png_encoding_fails(true);
  EXPECT_FALSE(sim.images().png_data(*app->icon));

  struct Foreign : Image::Handle {};
  // Encoding works again, so the next failure is due to the handle's foreign type alone.
  sim.set_png_encoding_fails(false);
  EXPECT_FALSE(sim.images().png_data(Image(std::make_shared<Foreign>())));
}

}  // namespace
}  // namespace tessmar::platform::sim
