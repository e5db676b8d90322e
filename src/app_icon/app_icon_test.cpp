/*
 * Checks the built-in image, the path chosen for it and the installation on a real file system.
 * Environments are made from maps and files go into temporary folders, so the user's own icon
 * theme is not touched.
 */
#include "app_icon/app_icon.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "support/temp_dir.hpp"

namespace tessmar::app_icon {
namespace {

// The returned callback owns the map, so it can outlive the call; a name not in the map reads as
// unset.
infra::paths::Env env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// Each byte is widened before its shift: 00 00 00 40 gives 0x40, which is 64. The caller makes
// sure that `at + 3` is in range.
std::uint32_t big_endian(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// `umask` tells the old mask only by setting a new one, so it is set to 0 and put back at once.
// The mask belongs to the whole process: a file made by another thread in between would go
// unmasked.
mode_t process_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

TEST(AppIcon, TheBuiltInImageIsAPngOfTheInstalledSize) {
  const auto png = app_icon_png();
  // The reads below reach byte 23: the signature takes 0 to 7, the chunk type 12 to 15, the width
  // 16 to 19 and the height 20 to 23.
  ASSERT_GT(png.size(), 24u);
  const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), png.begin()));
  EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
  EXPECT_EQ(big_endian(png, 16), std::uint32_t{kIconSize});  // width
  EXPECT_EQ(big_endian(png, 20), std::uint32_t{kIconSize});  // height
}

TEST(AppIcon, LivesInTheHicolorThemeOfTheUsersDataFolder) {
  struct Case {
    std::map<std::string, std::string> vars;
    const char* file;  // nullptr: an error
  };
  // A relative `XDG_DATA_HOME` is passed over in favour of `HOME`; with neither set, all three
  // functions must come back empty-handed.
  const Case cases[] = {
      {{{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/u"}}, "/x/data/icons/hicolor/64x64/apps/com.tessmar.app.png"},
      {{{"XDG_DATA_HOME", "relative"}, {"HOME", "/home/u"}},
       "/home/u/.local/share/icons/hicolor/64x64/apps/com.tessmar.app.png"},
      {{}, nullptr},
  };
  for (const auto& c : cases) {
    auto file = installed_icon_file(env_of(c.vars));
    if (c.file) {
      ASSERT_TRUE(file) << file.error();
      EXPECT_EQ(file->string(), c.file);
    } else {
      ASSERT_FALSE(file);
      EXPECT_FALSE(install_app_icon(env_of(c.vars)));
      EXPECT_FALSE(installed_icon_theme(env_of(c.vars)));
    }
  }
}

TEST(AppIcon, InstallWritesTheImageOnceAndMendsAChangedFile) {
  testing::TempDir dir;
  const auto env = env_of({{"XDG_DATA_HOME", dir.path().string()}});
  EXPECT_FALSE(installed_icon_theme(env));

  ASSERT_TRUE(install_app_icon(env));
  const auto file = dir / "icons/hicolor/64x64/apps/com.tessmar.app.png";
  const auto png = app_icon_png();
  EXPECT_EQ(testing::TempDir::read(file), std::string(png.begin(), png.end()));
  struct stat first {};
  ASSERT_EQ(::stat(file.c_str(), &first), 0);
  // The umask may take bits from 0644: 022 leaves 0644, while 077 leaves 0600.
  EXPECT_EQ(first.st_mode & 0777, 0644u & ~process_umask());
  EXPECT_EQ(installed_icon_theme(env), dir / "icons");

  // Installed again: the file is left alone.
  ASSERT_TRUE(install_app_icon(env));
  struct stat again {};
  ASSERT_EQ(::stat(file.c_str(), &again), 0);
  // Replacing the file atomically would normally give it a new inode, so the same one shows that
  // the second call returned before writing.
  EXPECT_EQ(again.st_ino, first.st_ino);

  // A file that holds something else is replaced.
  dir.write("icons/hicolor/64x64/apps/com.tessmar.app.png", "not an icon");
  ASSERT_TRUE(install_app_icon(env));
  EXPECT_EQ(testing::TempDir::read(file), std::string(png.begin(), png.end()));
}

TEST(AppIcon, AFolderThatCannotBeMadeIsAnErrorAndNothingIsInstalled) {
  testing::TempDir dir;
  // A regular file named `icons` stops `create_directories` from making the folders below it,
  // whatever rights the test runs with.
  dir.write("icons", "a file where the folder goes");
  const auto env = env_of({{"XDG_DATA_HOME", dir.path().string()}});
  auto installed = install_app_icon(env);
  ASSERT_FALSE(installed);
  EXPECT_TRUE(installed.error().starts_with("cannot create " + (dir / "icons/hicolor/64x64/apps").string() + ": "))
      << installed.error();
  EXPECT_NE(installed.error().find("(os error "), std::string::npos) << installed.error();
  EXPECT_FALSE(installed_icon_theme(env));
}

}  // namespace
}  // namespace tessmar::app_icon
