/*
 * Checks the exact text of the records, the time stamp, and how appending treats missing, deleted
 * and impossible folders. Tests that depend on the process-wide log folder or change the working
 * folder do so in a child process, which reports through its exit code, and the parent then looks
 * at the files.
 */
#include "infra/panic/panic_log.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "support/infra/panic/record_parser.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::infra::panic {
namespace {

using tessmar::testing::TempDir;

TEST(PanicLog, RecordForms) {
  // The trace brings its own line feed and the record adds one, hence the empty line at the end.
  EXPECT_EQ(panic_record("2026-01-02 03:04:05.006", "src/a.cpp:7:9", "boom", " 0# main\n"),
            "\n=== PANIC at 2026-01-02 03:04:05.006 ===\nLocation: src/a.cpp:7:9\nMessage: boom\nBacktrace:\n"
            " 0# main\n\n");
  struct Case {
    std::string error;
    std::string record;
  };
  const Case cases[] = {
      {"[window.onerror] x is undefined", "\n=== FRONTEND ERROR at T ===\n[window.onerror] x is undefined\n"},
      {"", "\n=== FRONTEND ERROR at T ===\n\n"},
      // Several lines, quotes and backslashes: unchanged.
      {"a\n\"b\"\\\n", "\n=== FRONTEND ERROR at T ===\na\n\"b\"\\\n\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(frontend_error_record("T", c.error), c.record);
}

// POSIX zone texts count west as positive, so -5:30 lies east of UTC. The 42 ms also check the
// padding to three digits.
TEST(PanicLog, TimestampIsLocalTimeWithMilliseconds) {
  ::setenv("TZ", "<+0530>-5:30", 1);
  ::tzset();
  // 2026-03-01 00:00:00.042 UTC is 05:30 in a zone 5:30 east.
  const auto when = std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} + std::chrono::milliseconds(42);
  EXPECT_EQ(format_timestamp(when), "2026-03-01 05:30:00.042");
  ::unsetenv("TZ");
  ::tzset();
}

TEST(PanicLog, AppendsWholeRecordsAndRecreatesTheFolder) {
  TempDir tmp;
  const auto dir = tmp / "deep" / "logs";
  ASSERT_TRUE(append_to_log_file_in(dir, frontend_error_record("2026-01-02 03:04:05.006", "first")));
  ASSERT_TRUE(append_to_log_file_in(dir, frontend_error_record("2026-01-02 03:04:05.007", "")));
  std::filesystem::remove_all(tmp / "deep");
  ASSERT_TRUE(append_to_log_file_in(dir, frontend_error_record("2026-01-02 03:04:05.008", "after")));
  auto records = testing::parse_records(TempDir::read(dir / "panic.log"));
  ASSERT_TRUE(records);
  // The first two records went with the deleted folder; the third append made both folder levels
  // again.
  ASSERT_EQ(records->size(), 1u);
  EXPECT_EQ((*records)[0].text, "after");
}

TEST(PanicLog, AFolderThatCannotBeMadeFailsWithTheSystemText) {
  TempDir tmp;
  tmp.write("file", "x");
  // A regular file stands where a parent folder is needed, so creating the folders fails before
  // any file is opened. On Linux that error is ENOTDIR, number 20.
  auto r = append_to_log_file_in(tmp / "file" / "logs", "text");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Not a directory (os error 20)");
}

// Before set-up stored a folder, records go to "./logs" of the working folder.
TEST(PanicLogDeathTest, WithoutAFolderRecordsGoToTheRelativeLogs) {
  TempDir tmp;
  // Exit code 2 tells a failed chdir from a failed write, which gives 1. The parent's working
  // folder does not change.
  EXPECT_EXIT(
      {
        if (::chdir(tmp.path().c_str()) != 0) std::_Exit(2);
        std::_Exit(write_frontend_error("[unhandledrejection] no") && write_frontend_error("") ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  auto records = testing::parse_records(TempDir::read(tmp / "logs" / "panic.log"));
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ((*records)[0].text, "[unhandledrejection] no");
  // An empty error text still makes a whole record of its own.
  EXPECT_EQ((*records)[1].text, "");
}

// The first folder set wins.
TEST(PanicLogDeathTest, TheFirstFolderStays) {
  TempDir tmp;
  EXPECT_EXIT(
      {
        set_log_dir(tmp / "a");
        set_log_dir(tmp / "b");
        std::_Exit(log_dir() == tmp / "a" && write_frontend_error("e") ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(std::filesystem::exists(tmp / "a" / "panic.log"));
  // Setting a folder creates nothing; folders are made only on an append, so "b" would exist only
  // if the record had gone there.
  EXPECT_FALSE(std::filesystem::exists(tmp / "b"));
}

}  // namespace
}  // namespace tessmar::infra::panic
