/*
 * Checks the name rule alone, then whole passes over temporary folders, reading both the files
 * that remain and the captured log lines.
 */
#include "infra/updater_clean/updater_clean.hpp"

#include <gtest/gtest.h>

#include <ctime>

#include "log/targets.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::infra::updater_clean {
namespace {

TEST(UpdaterClean, NameRule) {
  struct Case {
    const char* name;
    bool leftover;
  };
  // The third name holds the day passed in and stays. The last three fail on the capital T, on
  // "update" without the final "r", and on what stands before "tessmar".
  const Case cases[] = {
      {"tessmar-updater-20260101", true}, {"tessmar_updater", true}, {"tessmar-updater-20261216", false},
      {"Tessmar-updater", false},         {"tessmar-update", false}, {"x-tessmar-updater", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_leftover(c.name, "20261216"), c.leftover) << c.name;
}

TEST(UpdaterClean, RemovesLeftoversWithoutFollowingLinks) {
  testing::TempDir dir;
  testing::TempDir outside;
  testing::LogCapture logs;
  // Lies in a folder that both links below point to, so it would be lost if the removal followed
  // either of them.
  const auto victim = outside.write("victim", "x");
  std::filesystem::create_directories(dir / "tessmar-updater-old" / "sub");
  dir.write("tessmar-updater-old/sub/file", "x");
  std::filesystem::create_symlink(outside.path(), dir / "tessmar-updater-old" / "link");
  std::filesystem::create_directory_symlink(outside.path(), dir / "tessmar-updater-link");
  dir.write("tessmar-updater.bin", "x");
  // Today in local time, as the pass computes it.
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char today[16];
  std::strftime(today, sizeof today, "%Y%m%d", &tm);
  const auto current = dir.write(std::string("tessmar-updater-") + today, "x");
  dir.write("keep.txt", "x");

  // `today` was made from this same `now`, so midnight passing in between cannot make the two
  // dates differ.
  clean_updater_files(dir.path(), now);
  // symlink_status looks at the entry itself, where plain exists() would follow a link to its
  // target.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "tessmar-updater-old")));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "tessmar-updater-link")));
  EXPECT_FALSE(std::filesystem::exists(dir / "tessmar-updater.bin"));
  EXPECT_TRUE(std::filesystem::exists(current));
  EXPECT_TRUE(std::filesystem::exists(dir / "keep.txt"));
  EXPECT_TRUE(std::filesystem::exists(victim));
  // One line each for the folder, the link and the file; the contents of the folder add none.
  EXPECT_EQ(logs.count("updater clean: removed "), 3u);
}

TEST(UpdaterClean, AnUnreadableFolderGivesOneWarning) {
  testing::TempDir dir;
  testing::LogCapture logs;
  // The folder was not created, so opening it fails and the pass ends after the one warning.
  clean_updater_files(dir / "missing", std::chrono::system_clock::now());
  EXPECT_EQ(logs.messages(log::Level::Warn),
            std::vector<std::string>{"updater clean: failed to read temp dir " + (dir / "missing").string() +
                                     ": No such file or directory (os error 2)"});
}

}  // namespace
}  // namespace tessmar::infra::updater_clean
