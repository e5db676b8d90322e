// Launch at login through the autostart entry.
#include "components/launch_at_login.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "components/desktop_entry.hpp"
#include "components/desktop_paths.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::components {
namespace {

// The lambda owns a copy of the map, so the lookup stays valid after the argument is gone. A name
// missing from the map reads as unset.
infra::paths::Env env_of(std::map<std::string, std::string> vars) {
  return [vars](std::string_view name) -> std::optional<std::string> {
    auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(AutostartEntry, EnableWritesTheEntryAndDisableRemovesIt) {
  testing::TempDir dir;
  AutostartEntry autostart(autostart_dir(env_of({{"XDG_CONFIG_HOME", dir.path().string()}})), "/opt/my apps/tessmar");
  const auto file = dir / "autostart/com.tessmar.app.desktop";
  // Nothing has created the autostart folder yet; that must read as off, not as an error.
  EXPECT_EQ(autostart.is_enabled(), false);

  ASSERT_TRUE(autostart.apply(true).has_value());
  EXPECT_EQ(testing::TempDir::read(file), autostart_entry("/opt/my apps/tessmar"));
  EXPECT_EQ(autostart.is_enabled(), true);
  // The second enable meets the file left by the first and must still succeed.
  ASSERT_TRUE(autostart.apply(true).has_value());

  ASSERT_TRUE(autostart.apply(false).has_value());
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(autostart.apply(false).has_value());  // already off
}

TEST(AutostartEntry, FallsBackToTheHomeFolder) {
  testing::TempDir dir;
  // With XDG_CONFIG_HOME unset, the path has to be built from .config below HOME.
  AutostartEntry autostart(autostart_dir(env_of({{"HOME", dir.path().string()}})), "/usr/bin/tessmar");
  ASSERT_TRUE(autostart.enable().has_value());
  EXPECT_TRUE(std::filesystem::exists(dir / ".config/autostart/com.tessmar.app.desktop"));
}

TEST(AutostartEntry, AnUnwritableFolderIsAnErrorWithTheSystemText) {
  testing::TempDir dir;
  // A regular file takes the folder's name, so no entry can be created below it. Unlike a
  // permission bit, this also stops a test run as root.
  dir.write("autostart", "a file where the folder should be");
  AutostartEntry autostart(dir.path() / "autostart", "/usr/bin/tessmar");
  auto enabled = autostart.enable();
  ASSERT_FALSE(enabled.has_value());
  EXPECT_THAT(enabled.error(), ::testing::HasSubstr("(os error "));
}

// The constructor accepts the failed folder lookup, and the failure surfaces from each operation
// instead.
TEST(AutostartEntry, WithoutAnyFolderEveryCallFails) {
  AutostartEntry autostart(autostart_dir(env_of({})), "/usr/bin/tessmar");
  EXPECT_FALSE(autostart.enable().has_value());
  EXPECT_FALSE(autostart.disable().has_value());
  EXPECT_FALSE(autostart.is_enabled().has_value());
}

}  // namespace
}  // namespace tessmar::components
