#include "infra/fs/atomic_write.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.hpp"

namespace tessmar::infra::fs {
namespace {

using testing::TempDir;

mode_t mode_of(const std::filesystem::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(AtomicWrite, UmaskApplies) {
  TempDir dir;
  mode_t old = ::umask(022);
  auto r = write_file_atomic(dir / "export.json", "{}", 0666);
  ::umask(old);
  ASSERT_TRUE(r);
  EXPECT_EQ(mode_of(dir / "export.json"), 0644u);
}

TEST(AtomicWrite, CreatesAndReplacesWithMode) {
  TempDir dir;
  auto target = dir / "store.json";
  ASSERT_TRUE(write_file_atomic(target, "one", 0600));
  EXPECT_EQ(TempDir::read(target), "one");
  EXPECT_EQ(mode_of(target), 0600u);
  // An existing file with wider bits, and a stale temporary file, end as 0600.
  std::filesystem::permissions(target, std::filesystem::perms(0644));
  dir.write("store.json.tmp", "stale leftover");
  std::filesystem::permissions(dir / "store.json.tmp", std::filesystem::perms(0666));
  ASSERT_TRUE(write_file_atomic(target, "two", 0600));
  EXPECT_EQ(TempDir::read(target), "two");
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_FALSE(std::filesystem::exists(temp_path_for(target)));
}

TEST(AtomicWrite, FailuresKeepTheOldFile) {
  TempDir dir;
  auto target = dir.write("f.json", "old");
  // The temporary file's place is taken by a folder: nothing can be written.
  std::filesystem::create_directory(temp_path_for(target));
  auto r = write_file_atomic(target, "new", 0600);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "File exists (os error 17)");
  EXPECT_TRUE(std::filesystem::is_directory(temp_path_for(target)));
  EXPECT_EQ(TempDir::read(target), "old");
  std::filesystem::remove(temp_path_for(target));

  // The target is a non-empty folder: the rename fails and the temporary file goes away.
  auto folder = dir / "g.json";
  std::filesystem::create_directory(folder);
  dir.write("g.json/inside", "kept");
  auto r2 = write_file_atomic(folder, "new", 0600);
  ASSERT_FALSE(r2);
  EXPECT_EQ(r2.error(), "Is a directory (os error 21)");
  EXPECT_EQ(TempDir::read(folder / "inside"), "kept");
  EXPECT_FALSE(std::filesystem::exists(temp_path_for(folder)));

  // A missing folder, and a file where the folder should be.
  auto r3 = write_file_atomic(dir / "no" / "f.json", "x", 0600);
  ASSERT_FALSE(r3);
  EXPECT_EQ(r3.error(), "No such file or directory (os error 2)");
  auto r4 = write_file_atomic(target / "f.json", "x", 0600);
  ASSERT_FALSE(r4);
  EXPECT_EQ(r4.error(), "Not a directory (os error 20)");
  EXPECT_EQ(TempDir::read(target), "old");
}

}  // namespace
}  // namespace tessmar::infra::fs
