/*
 * Checks os_error_text and read_file, the latter on real files in a temporary folder: contents and
 * error texts, the size limit at its edge, and file types. The expected texts and numbers are
 * those of Linux.
 */
#include "infra/fs/read_file.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "infra/fs/os_error.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::infra::fs {
namespace {

TEST(OsError, Text) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EISDIR), "Is a directory (os error 21)");
  EXPECT_EQ(os_error_text(EACCES), "Permission denied (os error 13)");
}

TEST(ReadFile, ContentAndFailures) {
  testing::TempDir dir;
  // The length is given because the bytes include a NUL, where a plain C string would end after
  // "a"; 0xFF shows that contents need not be UTF-8.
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
  // Five bytes fit a limit of five, since only a larger size is refused; the limit of four fails
  // on the size from fstat, before a read.
  EXPECT_TRUE(read_file(file, 5));
  auto big = read_file(file, 4);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().os_error, EFBIG);
  EXPECT_EQ(big.error().text, "file too large");
  EXPECT_EQ(kMaxSettingsFileBytes, 16u * 1024 * 1024);
}

// Special files answer at once, without blocking and without being read: a
// FIFO without a writer, a device, a link to a device.
TEST(ReadFile, OnlyRegularFiles) {
  testing::TempDir dir;
  const auto fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto link = dir / "zero-link";
  std::filesystem::create_symlink("/dev/zero", link);
  const auto regular = dir.write("regular", "{}");
  const auto regular_link = dir / "regular-link";
  std::filesystem::create_symlink(regular, regular_link);

  // The link is followed on opening, so fstat reports the device behind it and the errno is
  // EINVAL, just as for the device itself.
  for (const auto& special : {fifo, std::filesystem::path("/dev/zero"), link}) {
    SCOPED_TRACE(special.string());
    auto r = read_file(special);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().os_error, EINVAL);
    EXPECT_EQ(r.error().text, "not a regular file");
  }
  auto linked = read_file(regular_link);
  ASSERT_TRUE(linked) << linked.error().text;
  EXPECT_EQ(*linked, "{}");
}

}  // namespace
}  // namespace tessmar::infra::fs
