#include "infra/log_retention/log_retention.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "log/targets.hpp"

#include "testing/aged_files.hpp"
#include "testing/log_capture.hpp"
#include "testing/temp_dir.hpp"

namespace tessmar::infra::log_retention {
namespace {

using namespace std::chrono_literals;
const testing::AgedFiles kFiles;
const auto kNow = kFiles.now;

TEST(LogRetention, DeletesOnlyLogFilesOlderThanTheCutOff) {
  testing::TempDir dir;
  testing::LogCapture logs;
  struct Case {
    const char* name;
    std::chrono::seconds age;
    bool kept;
  };
  const Case cases[] = {
      {"exact.log", 1800s, true}, {"older.log", 1801s, false}, {"panic.log", 5000s, false},
      {"trace.LOG", 5000s, true}, {"notes.txt", 5000s, true},  {".log", 5000s, true},
  };
  for (const auto& c : cases) kFiles.write(dir, c.name, c.age);
  std::filesystem::create_directory(dir / "old.log");
  ASSERT_TRUE(kFiles.age(dir / "old.log", 5000s));

  EXPECT_EQ(cleanup_dir(dir.path(), kNow), 2u);
  for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(dir / c.name), c.kept) << c.name;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "old.log"));
  const std::string quoted_dir = "\"" + dir.path().string() + "\"";
  auto lines = logs.messages_of(log::targets::kLogRetention);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines.back(), "[LogRetention] Removed 2 stale log(s) from " + quoted_dir);
  lines.pop_back();
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines,
            (std::vector<std::string>{"[LogRetention] Removed stale log: \"" + (dir / "older.log").string() + "\"",
                                      "[LogRetention] Removed stale log: \"" + (dir / "panic.log").string() + "\""}));
}

TEST(LogRetention, RemovesALinkToAnOldFileButNotItsTarget) {
  testing::TempDir dir;
  testing::TempDir outside;
  const auto target = kFiles.write(outside, "keep.txt", 5000s);
  std::filesystem::create_symlink(target, dir / "x.log");
  EXPECT_EQ(cleanup_dir(dir.path(), kNow), 1u);
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "x.log"));
  EXPECT_TRUE(std::filesystem::exists(target));
}

TEST(LogRetention, QuietWhenNothingIsDeletedOrTheFolderIsMissing) {
  testing::TempDir dir;
  testing::LogCapture logs;
  kFiles.write(dir, "fresh.log", 10s);
  EXPECT_EQ(cleanup_dir(dir.path(), kNow), 0u);
  EXPECT_EQ(cleanup_dir(dir / "missing", kNow), 0u);
  // A clock before the epoch plus the cut-off leaves everything.
  EXPECT_EQ(cleanup_dir(dir.path(), std::chrono::system_clock::time_point{100s}), 0u);
  EXPECT_TRUE(logs.messages_of(log::targets::kLogRetention).empty());
}

}  // namespace
}  // namespace tessmar::infra::log_retention
