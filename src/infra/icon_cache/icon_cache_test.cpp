/*
 * Checks the hash against fixed values, then the file names built from it, then storing and
 * loading in a temporary folder. The last two tests provoke the two ways a store can fail, one
 * silent and one logged, and look at what is left on disk.
 */
#include "infra/icon_cache/icon_cache.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "infra/icon_cache/siphash.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::infra::icon_cache {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

TEST(SipHash13, KnownVectors) {
  // The reference SipHash-1-3 with the key 00 01 .. 0f over the empty input.
  EXPECT_EQ(siphash13({}, 0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL), 0xabac0158050fc4dcULL);
  // The same bytes that `file_name_for` builds for "abc", so a failure here explains one in the
  // name test below.
  EXPECT_EQ(siphash13(bytes_of("abc\xff")), 0xef09e0f4895a251dULL);
}

TEST(IconCache, FileNames) {
  struct Case {
    std::string key;
    std::string file;
  };
  for (const auto& c : std::vector<Case>{{"abc", "ef09e0f4895a251d.png"},
                                         {"ABC", "ef09e0f4895a251d.png"},
                                         {"aBc", "ef09e0f4895a251d.png"},
                                         {"", "30406ea523c53def.png"}}) {
    EXPECT_EQ(file_name_for(c.key), c.file) << c.key;
  }
  // Only ASCII capitals are lowered: "É" and "é" are two files.
  EXPECT_NE(file_name_for("\xc3\x89"), file_name_for("\xc3\xa9"));
  // Path characters stay inside the hash.
  const auto p = path_for("/base", "../a/b\\c");
  EXPECT_EQ(p.parent_path(), std::filesystem::path("/base/icon_cache"));
  // 16 hexadecimal digits and the 4 characters of ".png", whatever the key's length.
  EXPECT_EQ(p.filename().string().size(), 20u);
}

TEST(IconCache, StoreThenLoadSharesOneFileAcrossAsciiCase) {
  testing::TempDir dir;
  // The cache folder does not exist yet; that is an ordinary miss.
  EXPECT_FALSE(load_at(dir.path(), "Mail"));
  store_at(dir.path(), "Mail", bytes_of("png-1"));
  EXPECT_EQ(load_at(dir.path(), "mail"), bytes_of("png-1"));
  store_at(dir.path(), "MAIL", bytes_of("png-2"));  // overwritten
  EXPECT_EQ(load_at(dir.path(), "Mail"), bytes_of("png-2"));
  // Only the icon itself stays in the folder.
  std::size_t files = 0;
  // A temporary file left by either store would raise this count.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir / "icon_cache")) ++files;
  EXPECT_EQ(files, 1u);
  // An empty file is answered unchanged; a folder counts as a miss.
  store_at(dir.path(), "", {});
  // The expected value is an optional holding an empty vector, which differs from the empty
  // optional of a miss.
  EXPECT_EQ(load_at(dir.path(), ""), std::vector<std::uint8_t>{});
  std::filesystem::create_directories(path_for(dir.path(), "Folder"));
  EXPECT_FALSE(load_at(dir.path(), "Folder"));
}

TEST(IconCache, AFolderThatCannotBeMadeWritesAndLogsNothing) {
  testing::TempDir dir;
  // A plain file under the folder's name makes `create_directories` fail, so the store returns
  // before it writes anything.
  dir.write("icon_cache", "not a folder");
  testing::LogCapture logs;
  store_at(dir.path(), "Mail", bytes_of("png"));
  EXPECT_TRUE(logs.messages_of(kLogTarget).empty());
  EXPECT_EQ(testing::TempDir::read(dir / "icon_cache"), "not a folder");
}

// A file cannot be renamed over a directory, so the store fails only at its last step, when the
// temporary file is already written. That makes the cleanup observable.
TEST(IconCache, AFailedWriteIsLoggedWithTheKeyAsGivenAndLeavesNoTemporaryFile) {
  testing::TempDir dir;
  const auto target = path_for(dir.path(), "Mail");
  std::filesystem::create_directories(target);  // a folder where the icon should go
  // Puts an entry in the folder, so it is not an empty one.
  std::ofstream(target / "x").put(0);
  testing::LogCapture logs;
  store_at(dir.path(), "Mail", bytes_of("png"));
  const auto lines = logs.messages_of(kLogTarget);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[IconCache] write failed for Mail: Is a directory (os error 21)");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir / "icon_cache")) ++entries;
  // Just the folder standing in for the icon; a leftover temporary file would make it two.
  EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace tessmar::infra::icon_cache
