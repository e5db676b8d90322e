// Running applications and images: names, executables, icons, PNG encoding.
// GoogleTest first: X.h defines None, which its headers use as a name.
#include <gtest/gtest.h>

#include "platform/x11/running_applications.hpp"

#include <png.h>
#include <unistd.h>

#include "platform/x11/argb_image.hpp"
#include "support/platform/x11/app_entry_files.hpp"
#include "support/platform/x11/desktop_fixture.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::platform::x11 {
namespace {

using testing::DesktopTest;

struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};
std::optional<Decoded> decode(const std::vector<std::uint8_t>& bytes) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return std::nullopt;
  png.format = PNG_FORMAT_RGBA;
  Decoded out;
  out.width = static_cast<int>(png.width);
  out.height = static_cast<int>(png.height);
  out.rgba.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, out.rgba.data(), 0, nullptr)) return std::nullopt;
  return out;
}

const ArgbImage& argb(const Image& image) { return *dynamic_cast<const ArgbImage*>(image.handle()); }

TEST(Icons, TheLargestIconThatFitsIsPicked) {
  // 2 × 1, then 3 × 2, then 4 × 4 (too large for a limit of 3).
  std::vector<std::uint32_t> value{2, 1, 0xFF000001, 0xFF000002, 3, 2};
  for (int i = 0; i < 6; ++i) value.push_back(0xFF000010u + static_cast<std::uint32_t>(i));
  value.insert(value.end(), {4, 4});
  for (int i = 0; i < 16; ++i) value.push_back(0xFF000100u);
  auto picked = pick_icon(value, 3);
  ASSERT_TRUE(picked);
  EXPECT_EQ(argb(*picked).width, 3);
  EXPECT_EQ(argb(*picked).pixels.front(), 0xFF000010u);
  // Nothing fits: the smallest.
  auto smallest = pick_icon(value, 1);
  ASSERT_TRUE(smallest);
  EXPECT_EQ(argb(*smallest).width, 2);
  // Truncated or empty values hold no icon.
  EXPECT_FALSE(pick_icon({}));
  EXPECT_FALSE(pick_icon({5, 5, 1, 2, 3}));
  EXPECT_FALSE(pick_icon({0, 3}));
}

TEST(Icons, PngKeepsColourAndAlpha) {
  ArgbImage image(2, 1, {0x80FF0000u, 0xFF00FF00u});
  auto png = encode_png(image);
  ASSERT_TRUE(png);
  auto decoded = decode(*png);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 2);
  EXPECT_EQ(decoded->height, 1);
  EXPECT_EQ(decoded->rgba, (std::vector<std::uint8_t>{255, 0, 0, 128, 0, 255, 0, 255}));
  EXPECT_FALSE(encode_png(ArgbImage(0, 0, {})));
  EXPECT_FALSE(encode_png(ArgbImage(2, 2, {1, 2, 3})));
}

TEST(Icons, GearSymbolAndNoFileIcons) {
  X11Images images;
  auto gear = images.system_symbol(kFallbackSymbolName);
  ASSERT_TRUE(gear);
  auto png = images.png_data(*gear);
  ASSERT_TRUE(png);
  auto decoded = decode(*png);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 64);
  // Opaque in the ring, transparent in the middle and the corners.
  auto alpha = [&](int x, int y) { return decoded->rgba[static_cast<std::size_t>((y * 64 + x) * 4 + 3)]; };
  EXPECT_EQ(alpha(32, 32), 0);
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(32, 16), 255);
  EXPECT_FALSE(images.system_symbol("star"));
  EXPECT_FALSE(images.file_icon("/usr/bin/env"));
  struct Foreign : Image::Handle {};
  EXPECT_FALSE(images.png_data(Image(std::make_shared<Foreign>())));
}

class RunningApplicationsTest : public DesktopTest {};

TEST_F(RunningApplicationsTest, ProcessesWithWindowsInMappingOrder) {
  const Window a = client_->make_window(window_description("Alpha", 1001, 40, 40));
  client_->make_window(window_description("Bravo", 1002, 300, 60));
  client_->make_window(window_description("Alpha", 1001, 560, 80));
  // An icon on the second window of Alpha's: 2 × 2 red.
  std::vector<unsigned long> icon{2, 2, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000};
  XChangeProperty(client_->display(), a, client_->atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(icon.data()), static_cast<int>(icon.size()));
  XSync(client_->display(), False);

  std::vector<std::pair<std::int32_t, std::string>> seen;
  for (const auto& app : desktop_->running_applications().applications()) {
    if (app.pid == 1001 || app.pid == 1002) seen.emplace_back(app.pid, app.localized_name.value_or(""));
    EXPECT_FALSE(app.bundle_path);
  }
  EXPECT_EQ(seen, (std::vector<std::pair<std::int32_t, std::string>>{{1001, "Alpha"}, {1002, "Bravo"}}));

  auto alpha = desktop_->running_applications().application(1001);
  ASSERT_TRUE(alpha);
  ASSERT_TRUE(alpha->icon);
  auto png = desktop_->images().png_data(*alpha->icon);
  ASSERT_TRUE(png);
  auto decoded = decode(*png);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 2);
  EXPECT_EQ(decoded->rgba[0], 255);
  EXPECT_EQ(decoded->rgba[1], 0);
  // (The window manager gives windows without an icon its default one.)
  EXPECT_TRUE(desktop_->running_applications().application(1002));
  EXPECT_FALSE(desktop_->running_applications().application(4242));
}

// Windows of clients that set no icon of their own (the window manager puts
// its placeholder there) have the icon their desktop entry names, found by
// the window's class in data folders of the test's own; an entry's icon
// comes before a window's own, and a window keeps its own where no entry
// names one that can be found.
TEST_F(RunningApplicationsTest, TheDesktopEntryOfTheWindowsClassGivesTheIcon) {
  tessmar::testing::TempDir share;
  testing::write_app_entry(share.path(), "tessprobe.desktop", "tessprobe-icon");
  testing::write_theme_icon(share.path(), "tessprobe-icon", 48, 0xFF20A040);
  testing::write_app_entry(share.path(), "org.example.Iconed.desktop", "iconed-entry", "StartupWMClass=Iconed\n");
  testing::write_theme_icon(share.path(), "iconed-entry", 48, 0xFF0000FF);
  testing::write_app_entry(share.path(), "broken.desktop", "no-such-icon");
  const std::string data = share.path().string();
  auto env = [data](std::string_view name) -> std::optional<std::string> {
    if (name == "XDG_DATA_HOME" || name == "XDG_DATA_DIRS") return data;
    return std::nullopt;
  };
  X11Options options;
  options.display_name = server_->display();
  options.env = env;
  auto desktop = X11Desktop::create(loop_, std::move(options));
  ASSERT_TRUE(desktop) << desktop.error();

  client_->make_window(window_description("Tessprobe", 1101, 40, 40));
  const std::vector<unsigned long> red{1, 1, 0xFFFF0000};
  for (auto [klass, pid] : {std::pair{"Iconed", 1102u}, std::pair{"Broken", 1103u}, std::pair{"Plain", 1104u}}) {
    const Window w = client_->make_window(window_description(klass, pid, 300, 60));
    XChangeProperty(client_->display(), w, client_->atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(red.data()), static_cast<int>(red.size()));
  }
  XSync(client_->display(), False);

  struct Expected {
    std::int32_t pid;
    int side;
    std::uint32_t centre;
  };
  for (const Expected& e : {Expected{1101, kDesktopIconSide, 0xFF20A040}, Expected{1102, kDesktopIconSide, 0xFF0000FF},
                            Expected{1103, 1, 0xFFFF0000}, Expected{1104, 1, 0xFFFF0000}}) {
    SCOPED_TRACE(e.pid);
    auto app = (*desktop)->running_applications().application(e.pid);
    ASSERT_TRUE(app);
    ASSERT_TRUE(app->icon);
    const ArgbImage& icon = argb(*app->icon);
    EXPECT_EQ(icon.width, e.side);
    EXPECT_EQ(icon.height, e.side);
    EXPECT_EQ(icon.pixels[static_cast<std::size_t>(e.side / 2 * e.side + e.side / 2)], e.centre);
  }
  // Every application the same way.
  int with_entry_icon = 0;
  for (const auto& app : (*desktop)->running_applications().applications())
    if (app.icon && argb(*app.icon).width == kDesktopIconSide) ++with_entry_icon;
  EXPECT_EQ(with_entry_icon, 2);
}

TEST_F(RunningApplicationsTest, ExecutablePathFromProc) {
  // No _NET_WM_PID: the owner is this test process itself.
  client_->make_window(window_description("Self", 0, 40, 40));
  auto self = desktop_->running_applications().application(static_cast<std::int32_t>(::getpid()));
  ASSERT_TRUE(self);
  ASSERT_TRUE(self->executable_path);
  EXPECT_NE(self->executable_path->find("tessmar_platform_x11_tests"), std::string::npos);
  EXPECT_FALSE(executable_path_of(0));
  EXPECT_FALSE(executable_path_of(999999999));
}

}  // namespace
}  // namespace tessmar::platform::x11
