/*
 * Checks the clean-up passes against real files in fresh temporary folders, with a fixed "now"
 * handed to each pass. Files are given a chosen age, a pass runs, and the test compares the
 * returned count with what is left on disk and, in some tests, with the captured log. The two
 * passes with built-in folders are steered by a made-up environment, so they work inside the
 * test's own folder.
 */
#include "infra/temp_cleanup/temp_cleanup.hpp"

#include <gtest/gtest.h>

#include <array>
#include <map>

#include "log/targets.hpp"
#include "support/aged_files.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::infra::temp_cleanup {
namespace {

using namespace std::chrono_literals;
const testing::AgedFiles kFiles;
// Has to stay below kFiles, because globals of one file are initialised in order. Passing this
// instant to the passes keeps the boundary case exact, however long the test takes.
const auto kNow = kFiles.now;
constexpr std::array<std::string_view, 2> kPrefixes{"screenshot_", "export_"};

// Makes an environment lookup that owns its variables, so it may outlive the caller's map. A name
// that is not in the map gives nullopt, as an unset variable does, and not an empty string.
paths::Env env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(TempCleanup, DeletesStalePrefixedRegularFiles) {
  testing::TempDir dir;
  testing::LogCapture logs;
  struct Case {
    const char* name;
    std::chrono::seconds age;
    bool kept;
  };
  // The age test is strict: at 86400 s the file's time equals the cutoff and it stays, one second
  // more and it goes. The last three are old enough but fail the prefix test, which is
  // case-sensitive and looks only at the start of the name.
  const Case cases[] = {
      {"export_exact", 86400s, true}, {"export_old", 86401s, false}, {"screenshot_1.png", 90000s, false},
      {"Export_1", 90000s, true},     {"other_1", 90000s, true},     {"xexport_1", 90000s, true},
  };
  for (const auto& c : cases) kFiles.write(dir, c.name, c.age);
  // Right prefix and old enough, so only the regular-file test keeps this directory.
  std::filesystem::create_directory(dir / "export_dir");
  ASSERT_TRUE(kFiles.age(dir / "export_dir", 90000s));

  EXPECT_EQ(cleanup_dir(dir.path(), kPrefixes, kNow), 2u);
  for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(dir / c.name), c.kept) << c.name;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "export_dir"));
  // One Info line sums up the pass, and each deleted file has a Debug line of its own.
  EXPECT_EQ(logs.messages(log::Level::Info),
            std::vector<std::string>{"[TempCleanup] Removed 2 stale file(s) from \"" + dir.path().string() + "\""});
  EXPECT_EQ(logs.messages(log::Level::Debug).size(), 2u);
}

TEST(TempCleanup, APlantedLinkIsNotFollowed) {
  testing::TempDir dir;
  testing::TempDir outside;
  // The target is stale and has a matching name, so reading its metadata through the link would
  // have made the entry look deletable.
  const auto target = kFiles.write(outside, "export_victim", 90000s);
  std::filesystem::create_symlink(target, dir / "export_link");
  EXPECT_EQ(cleanup_dir(dir.path(), kPrefixes, kNow), 0u);
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "export_link"));
}

TEST(TempCleanup, AFolderThatIsALinkIsNotWalked) {
  testing::TempDir dir;
  testing::TempDir outside;
  const auto target = kFiles.write(outside, "export_victim", 90000s);
  // Here the folder itself is the link: lstat reports a link and not a directory, so the pass ends
  // before anything is listed.
  std::filesystem::create_directory_symlink(outside.path(), dir / "tessmar");
  EXPECT_EQ(cleanup_dir(dir / "tessmar", kPrefixes, kNow), 0u);
  EXPECT_TRUE(std::filesystem::exists(target));
}

TEST(TempCleanup, MissingFoldersAndNoAppDataAreQuiet) {
  testing::TempDir dir;
  testing::LogCapture logs;
  EXPECT_EQ(cleanup_dir(dir / "missing", kPrefixes, kNow), 0u);
  EXPECT_EQ(cleanup_app_data_tmp_dir(env_of({}), kNow), 0u);
  // TMPDIR exists but has no "tessmar" folder in it, which counts as a missing folder.
  EXPECT_EQ(cleanup_system_temp_dir(env_of({{"TMPDIR", dir.path().string()}}), kNow), 0u);
  EXPECT_TRUE(logs.messages().empty());
}

TEST(TempCleanup, TheTwoFoldersOfTheProgram) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir / "tmp" / "tessmar");
  std::filesystem::create_directories(dir / "data" / "com.tessmar.app" / "tmp");
  // The same name goes into both folders, since "screenshot_" is a prefix of the system folder's
  // pass only.
  const auto sys_shot = kFiles.write(dir, "tmp/tessmar/screenshot_1", 90000s);
  const auto app_shot = kFiles.write(dir, "data/com.tessmar.app/tmp/screenshot_1", 90000s);
  const auto app_export = kFiles.write(dir, "data/com.tessmar.app/tmp/export_1", 90000s);
  const auto env = env_of({{"TMPDIR", (dir / "tmp").string()}, {"XDG_DATA_HOME", (dir / "data").string()}});
  EXPECT_EQ(cleanup_system_temp_dir(env, kNow), 1u);
  EXPECT_EQ(cleanup_app_data_tmp_dir(env, kNow), 1u);
  EXPECT_FALSE(std::filesystem::exists(sys_shot));
  EXPECT_TRUE(std::filesystem::exists(app_shot));  // only "export_" there
  EXPECT_FALSE(std::filesystem::exists(app_export));
}

}  // namespace
}  // namespace tessmar::infra::temp_cleanup
