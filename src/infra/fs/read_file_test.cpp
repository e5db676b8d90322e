#include "infra/fs/read_file.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "infra/fs/os_error.hpp"
#include "testing/temp_dir.hpp"

namespace tessmar::infra::fs {
namespace {

TEST(OsError, Text) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EISDIR), "Is a directory (os error 21)");
  EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
}

TEST(ReadFile, ContentAndFailures) {
  testing::TempDir dir;
  const std::string bytes("a\0b\xff", 4);
  auto file = dir.write("f", bytes);
  auto r = read_file(file);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, bytes);

  auto missing = read_file(dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().os_error, ENOENT);
  EXPECT_EQ(missing.error().text, "No such file or directory (os error 2)");

  auto folder = read_file(dir.path());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().text, "Is a directory (os error 21)");
}

TEST(ReadFile, SizeCap) {
  testing::TempDir dir;
  auto file = dir.write("f", "12345");
  EXPECT_TRUE(read_file(file, 5));
  auto big = read_file(file, 4);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().os_error, EFBIG);
  EXPECT_EQ(big.error().text, "file too large");
  // A file that reports no size is bounded while reading.
  auto endless = read_file("/dev/zero", 1000);
  ASSERT_FALSE(endless);
  EXPECT_EQ(endless.error().text, "file too large");
}

}  // namespace
}  // namespace tessmar::infra::fs
