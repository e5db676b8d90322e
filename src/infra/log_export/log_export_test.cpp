/*
 * Runs exports on temporary folders and reads the archives back with Python's zipfile, so that the
 * format is judged by an independent reader. The fixture fixes the time zone and the clock, which
 * makes both the archive's local name and the entries' UTC time predictable. Tests that inspect an
 * archive describe the expected names, times and contents in JSON for read_back. The conversion to
 * MS-DOS fields is tested on its own, without files.
 */
#include "infra/log_export/log_export.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "infra/log_export/zip_writer.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::infra::log_export {
namespace {

using tessmar::testing::TempDir;
using namespace std::chrono;

// Reads the archive back with Python's zipfile and checks what every entry
// must carry; prints "ok" or what differs.
constexpr std::string_view kReadBack = R"PY(
import json, sys, zipfile
path, expected = sys.argv[1], json.load(open(sys.argv[2]))
data = open(path, 'rb').read()
problems = []
with zipfile.ZipFile(path) as z:
    infos = z.infolist()
    names = [i.filename for i in infos]
    if names != expected['names']:
        problems.append('names %r' % names)
    for i in infos:
        if i.compress_type != zipfile.ZIP_DEFLATED: problems.append('%s: method %d' % (i.filename, i.compress_type))
        if i.flag_bits & 6: problems.append('%s: not the normal deflate level' % i.filename)
        if list(i.date_time) != expected['time']: problems.append('%s: time %r' % (i.filename, i.date_time))
        if i.external_attr >> 16 != 0o100644: problems.append('%s: mode %o' % (i.filename, i.external_attr >> 16))
        if i.extra: problems.append('%s: extra fields %r' % (i.filename, i.extra))
        if i.extract_version >= 45: problems.append('%s: ZIP64 version' % i.filename)
        if z.read(i).decode() != expected['contents'][i.filename]: problems.append('%s: content' % i.filename)
    if z.testzip() is not None: problems.append('bad CRC')
if b'PK\x06\x06' in data: problems.append('ZIP64 end record')
print('; '.join(problems) or 'ok')
)PY";

// Writes the script and the JSON into tmp, runs python3 on them and returns its output without
// trailing newlines. The paths are wrapped in single quotes for the shell, so they must not
// contain one themselves. Python's error output goes to the same pipe, so a crash of the script
// shows up in the failed comparison.
std::string read_back(const TempDir& tmp, const std::filesystem::path& archive, const nlohmann::json& expected) {
  const auto script = tmp.write("read_back.py", kReadBack);
  const auto expected_file = tmp.write("expected.json", expected.dump());
  const std::string command =
      "python3 '" + script.string() + "' '" + archive.string() + "' '" + expected_file.string() + "' 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "popen failed";
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  ::pclose(pipe);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// 2026-07-04 12:34:56 UTC, in a zone 5:30 east of UTC (18:04:56 local).
class LogExport : public ::testing::Test {
 protected:
  // A POSIX TZ offset is what is added to local time to get UTC, so "-5:30" lies east of
  // Greenwich; tzset makes the C library take up the new value.
  void SetUp() override {
    ::setenv("TZ", "<+0530>-5:30", 1);
    ::tzset();
  }
  void TearDown() override {
    ::unsetenv("TZ");
    ::tzset();
  }
  static sys_seconds moment() { return sys_days{year{2026} / 7 / 4} + hours(12) + minutes(34) + seconds(56); }
  // Stands still, so the name and the entry times come from the same moment however often it is
  // asked.
  Clock clock = [] { return system_clock::time_point(moment()); };
};

TEST_F(LogExport, PacksTheLogFilesInByteOrderWithTheSameEntryOptions) {
  TempDir tmp;
  TempDir outside;
  const auto dir = tmp / "logs";
  std::filesystem::create_directories(dir / "old.log");  // a folder named like a log
  const std::string big(1 << 20, 'z');
  std::map<std::string, std::string> contents{{"B.log", "capital first\n"},
                                              {"a.log", big},
                                              {"panic.log", "\n=== PANIC at x ===\n"},
                                              {"link.log", "linked"}};
  for (const auto& [name, bytes] : contents) {
    // link.log is made below as a symbolic link, so its bytes come from a file outside the folder.
    if (name != "link.log") tmp.write("logs/" + name, bytes);
  }
  std::filesystem::create_symlink(outside.write("target.txt", "linked"), dir / "link.log");
  // Each misses the rule differently: upper case, a last extension of ".1", another extension, and
  // an earlier archive.
  for (const char* skipped : {"x.LOG", "x.log.1", "notes.txt", "logs_20200101_000000.zip"}) {
    tmp.write(std::string("logs/") + skipped, "skip");
  }

  auto archive = export_logs_in(dir, clock);
  ASSERT_TRUE(archive) << archive.error();
  // 18:04:56 is 12:34:56 plus 5:30; the entries below carry the UTC time instead.
  EXPECT_EQ(*archive, dir / "logs_20260704_180456.zip");
  nlohmann::json expected{{"names", {"B.log", "a.log", "link.log", "panic.log"}},
                          {"time", {2026, 7, 4, 12, 34, 56}},
                          {"contents", contents}};
  EXPECT_EQ(read_back(tmp, *archive, expected), "ok");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "old.log"));
  EXPECT_EQ(TempDir::read(outside / "target.txt"), "linked");
}

TEST_F(LogExport, AFolderWithoutLogsGivesAnArchiveWithoutEntries) {
  TempDir tmp;
  tmp.write("notes.txt", "not a log");
  auto archive = export_logs_in(tmp.path(), clock);
  ASSERT_TRUE(archive) << archive.error();
  // With no entries the script never looks at time or contents, so both can be empty.
  nlohmann::json expected{{"names", nlohmann::json::array()},
                          {"time", nlohmann::json::array()},
                          {"contents", nlohmann::json::object()}};
  EXPECT_EQ(read_back(tmp, *archive, expected), "ok");
}

TEST_F(LogExport, ASecondExportInTheSameSecondReplacesTheFirst) {
  TempDir tmp;
  tmp.write("a.log", "first");
  ASSERT_TRUE(export_logs_in(tmp.path(), clock));
  tmp.write("a.log", "second");
  // The unmoved clock gives the same file name, so this export overwrites the archive of the
  // first.
  auto archive = export_logs_in(tmp.path(), clock);
  ASSERT_TRUE(archive);
  nlohmann::json expected{{"names", {"a.log"}},
                          {"time", {2026, 7, 4, 12, 34, 56}},
                          {"contents", {{"a.log", "second"}}}};
  EXPECT_EQ(read_back(tmp, *archive, expected), "ok");
}

TEST_F(LogExport, AMissingFolderIsMadeAndGivesAnArchiveWithoutEntries) {
  TempDir tmp;
  const auto dir = tmp / "data" / "logs";
  auto archive = export_logs_in(dir, clock);
  ASSERT_TRUE(archive) << archive.error();
  EXPECT_EQ(archive->parent_path(), dir);
  EXPECT_EQ(read_back(tmp, *archive, nlohmann::json{{"names", nlohmann::json::array()}}), "ok");

  // Answers one variable, so the log folder is derived from tmp. The command uses the real clock,
  // hence the check of just the path's beginning.
  auto answer = export_logs_command([&](std::string_view name) -> std::optional<std::string> {
    if (name == "XDG_DATA_HOME") return (tmp / "data").string();
    return std::nullopt;
  });
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_TRUE(answer->starts_with((tmp / "data" / "com.tessmar.app" / "logs" / "logs_").string())) << *answer;
}

TEST_F(LogExport, AFolderThatCannotBeMadeSaysWhy) {
  TempDir tmp;
  tmp.write("file", "not a folder");
  // A regular file as parent makes both the creation and the stat fail; the reason in brackets is
  // the system's, so the check stops at the opening bracket.
  const auto dir = tmp / "file" / "logs";
  auto archive = export_logs_in(dir, clock);
  ASSERT_FALSE(archive);
  EXPECT_TRUE(archive.error().starts_with("log dir does not exist: " + dir.string() + " (")) << archive.error();
}

TEST(LogExportTime, MsDosFieldsOfTheUtcMoment) {
  struct Case {
    sys_seconds when;
    std::uint16_t time;
    std::uint16_t date;
  };
  // Hours start at bit 11 and minutes at bit 5, with halved seconds below; years since 1980 start
  // at bit 9 and months at bit 5, above the day. The first time is 24576 + 1088 + 28 = 25692, and
  // 2107 is the last year because 127 fills the seven year bits.
  const Case cases[] = {
      // 12:34:57 is stored as 12:34:56 (2-second steps).
      {sys_days{year{2026} / 7 / 4} + hours(12) + minutes(34) + seconds(57), (12 << 11) | (34 << 5) | 28,
       ((2026 - 1980) << 9) | (7 << 5) | 4},
      {sys_days{year{1980} / 1 / 1}, 0, (1 << 5) | 1},
      {sys_days{year{2107} / 12 / 31} + hours(23) + minutes(59) + seconds(59), (23 << 11) | (59 << 5) | 29,
       (127 << 9) | (12 << 5) | 31},
      // Outside what the fields hold: 1980-01-01 00:00:00.
      {sys_days{year{1979} / 12 / 31}, 0, (1 << 5) | 1},
      {sys_days{year{2108} / 1 / 1}, 0, (1 << 5) | 1},
  };
  for (const auto& c : cases) {
    const auto o = entry_options_at(system_clock::time_point(c.when));
    EXPECT_EQ(o.dos_time, c.time);
    EXPECT_EQ(o.dos_date, c.date);
  }
}

}  // namespace
}  // namespace tessmar::infra::log_export
