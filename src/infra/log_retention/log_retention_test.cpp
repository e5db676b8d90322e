/*
 * Runs cleanup_dir on temporary folders whose files are given chosen ages, and checks what is
 * left, the returned count and the log messages. A fixed present, taken from the same object that
 * ages the files, lets an age sit exactly on a limit or one second past it. The periodic thread is
 * not exercised.
 */
#include "infra/log_retention/log_retention.hpp"

#include <gtest/gtest.h>

#include "log/targets.hpp"

#include "support/aged_files.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::infra::log_retention {
namespace {

using namespace std::chrono_literals;
const testing::AgedFiles kFiles;
// Must follow kFiles, as the two are initialised in the order they stand here.
const auto kNow = kFiles.now;

TEST(LogRetention, DeletesOnlyLogFilesOlderThanTheCutOff) {
  testing::TempDir dir;
  testing::LogCapture logs;
  struct Case {
    const char* name;
    std::chrono::seconds age;
    bool kept;
  };
  // "panic.log" at 5,000 s is past the ordinary limit but far from its own of 2,592,000 s; ".log"
  // stays because a name whose single dot comes first has no extension.
  const Case cases[] = {
      {"exact.log", 1800s, true}, {"older.log", 1801s, false}, {"panic.log", 5000s, true},
      {"trace.LOG", 5000s, true}, {"notes.txt", 5000s, true},  {".log", 5000s, true},
  };
  for (const auto& c : cases) kFiles.write(dir, c.name, c.age);
  std::filesystem::create_directory(dir / "old.log");
  // The folder is old enough to be chosen, so it is the failing unlink that keeps it and leaves it
  // out of the count.
  ASSERT_TRUE(kFiles.age(dir / "old.log", 5000s));

  EXPECT_EQ(cleanup_dir(dir.path(), kNow), 1u);
  for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(dir / c.name), c.kept) << c.name;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "old.log"));
  EXPECT_EQ(logs.messages_of(log::targets::kLogRetention),
            (std::vector<std::string>{
                "[LogRetention] Removed stale log: \"" + (dir / "older.log").string() + "\"",
                "[LogRetention] Removed 1 stale log(s) from \"" + dir.path().string() + "\"",
            }));
}

TEST(LogRetention, TheCrashLogIsKeptForThirtyDays) {
  testing::TempDir dir;
  const auto thirty_days = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::days{30});
  kFiles.write(dir, "panic.log", thirty_days);
  kFiles.write(dir, "other.log", thirty_days);
  EXPECT_EQ(cleanup_dir(dir.path(), kNow), 1u);
  EXPECT_TRUE(std::filesystem::exists(dir / "panic.log"));
  EXPECT_FALSE(std::filesystem::exists(dir / "other.log"));

  // One second past the limit is enough, while an age equal to it was kept above.
  ASSERT_TRUE(kFiles.age(dir / "panic.log", thirty_days + 1s));
  EXPECT_EQ(cleanup_dir(dir.path(), kNow), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir / "panic.log"));
}

TEST(LogRetention, RemovesALinkToAnOldFileButNotItsTarget) {
  testing::TempDir dir;
  testing::TempDir outside;
  const auto target = kFiles.write(outside, "keep.txt", 5000s);
  // The link itself is new; it goes because its target is 5,000 s old.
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
