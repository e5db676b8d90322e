// Icon files by name: the hicolor theme's nearest size in each data folder,
// then pixmaps; absolute paths; what does not count. And the files drawn as
// images at the side asked for.
#include "platform/x11/icon_theme.hpp"

#include <gtest/gtest.h>

#include "platform/x11/argb_image.hpp"
#include "platform/x11/icon_file.hpp"
#include "support/platform/x11/app_entry_files.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::platform::x11 {
namespace {

using testing::write_file;
using testing::write_theme_icon;

TEST(IconTheme, TheNearestSizeOfHicolorThenPixmaps) {
  tessmar::testing::TempDir dir;
  const auto user = dir / "user";
  const auto system = dir / "system";
  const std::vector<std::filesystem::path> dirs{user, system};
  write_theme_icon(system, "sizes", 16, 0xFF000001);
  write_theme_icon(system, "sizes", 48, 0xFF000002);
  write_theme_icon(system, "sizes", 128, 0xFF000003);
  write_theme_icon(system, "sizes", 256, 0xFF000004);
  const auto hicolor = system / "icons" / "hicolor";
  // 64 asked: the smallest size at least as large, not the nearer 48; with
  // none as large, the largest smaller one.
  EXPECT_EQ(find_icon_file("sizes", dirs, 64), hicolor / "128x128/apps/sizes.png");
  EXPECT_EQ(find_icon_file("sizes", dirs, 512), hicolor / "256x256/apps/sizes.png");
  EXPECT_EQ(find_icon_file("sizes", dirs, 48), hicolor / "48x48/apps/sizes.png");
  EXPECT_EQ(find_icon_file("sizes", dirs, 8), hicolor / "16x16/apps/sizes.png");
  // A name written with its extension is the same icon.
  EXPECT_EQ(find_icon_file("sizes.png", dirs, 48), hicolor / "48x48/apps/sizes.png");

  // A drawing fits every size; symbolic icons do not count; a scaled folder
  // counts by its pixels; an earlier folder wins a tie.
  write_file(system / "icons/hicolor/scalable/apps/drawn.svg", "<svg/>");
  write_theme_icon(system, "drawn", 32, 0xFF000005);
  EXPECT_EQ(find_icon_file("drawn", dirs, 64), hicolor / "scalable/apps/drawn.svg");
  write_file(system / "icons/hicolor/symbolic/apps/mono.svg", "<svg/>");
  EXPECT_EQ(find_icon_file("mono", dirs, 64), std::nullopt);
  write_file(system / "icons/hicolor/32x32@2/apps/doubled.png", testing::solid_png(64, 0xFF000006));
  write_theme_icon(system, "doubled", 48, 0xFF000007);
  EXPECT_EQ(find_icon_file("doubled", dirs, 64), hicolor / "32x32@2/apps/doubled.png");
  write_theme_icon(user, "both", 48, 0xFF000008);
  write_theme_icon(system, "both", 48, 0xFF000009);
  EXPECT_EQ(find_icon_file("both", dirs, 48), user / "icons/hicolor/48x48/apps/both.png");

  // Not in the theme: the pixmaps folders, in their order.
  write_file(system / "pixmaps/legacy.xpm", "not read here");
  EXPECT_EQ(find_icon_file("legacy", dirs, 64), system / "pixmaps/legacy.xpm");
  EXPECT_EQ(find_icon_file("nowhere", dirs, 64), std::nullopt);

  // An absolute path is the file itself; other paths name nothing.
  EXPECT_EQ(find_icon_file((system / "pixmaps/legacy.xpm").string(), dirs, 64), system / "pixmaps/legacy.xpm");
  EXPECT_EQ(find_icon_file((system / "pixmaps/gone.png").string(), dirs, 64), std::nullopt);
  EXPECT_EQ(find_icon_file("pixmaps/legacy.xpm", dirs, 64), std::nullopt);
  EXPECT_EQ(find_icon_file("", dirs, 64), std::nullopt);
}

const ArgbImage& pixels_of(const Image& image) { return *dynamic_cast<const ArgbImage*>(image.handle()); }

TEST(IconFile, PicturesAndDrawingsFitTheSideAsked) {
  tessmar::testing::TempDir dir;
  // A PNG, scaled up with its colour.
  const auto png = dir / "solid.png";
  write_file(png, testing::solid_png(16, 0xFF2040A0));
  auto image = load_icon_file(png, 64);
  ASSERT_TRUE(image);
  EXPECT_EQ(pixels_of(*image).width, 64);
  EXPECT_EQ(pixels_of(*image).height, 64);
  EXPECT_EQ(pixels_of(*image).pixels[32 * 64 + 32], 0xFF2040A0u);
  // An XPM without transparency: opaque.
  const auto xpm = dir / "two.xpm";
  write_file(xpm, "/* XPM */\nstatic char * two[] = {\n\"2 1 2 1\",\n\"a c #FF0000\",\n\"b c #0000FF\",\n\"ab\"};\n");
  auto two = load_icon_file(xpm, 2);
  ASSERT_TRUE(two);
  EXPECT_EQ(pixels_of(*two).pixels, (std::vector<std::uint32_t>{0xFFFF0000u, 0xFF0000FFu}));
  // Not an image, no file, no size.
  write_file(dir / "text.png", "plain text");
  EXPECT_FALSE(load_icon_file(dir / "text.png", 64));
  EXPECT_FALSE(load_icon_file(dir / "missing.png", 64));
  EXPECT_FALSE(load_icon_file(png, 0));
}

}  // namespace
}  // namespace tessmar::platform::x11
