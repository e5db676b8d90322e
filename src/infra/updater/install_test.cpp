/*
 * Runs install_program on real files and checks the contents, the permission bits and the exact
 * error text. The refusals for lack of write access need a user without root's rights, so when the
 * tests run as root a child process drops them, tries the installation and sends the text back
 * through a pipe. The last test looks up the test's own executable.
 */
#include "infra/updater/install.hpp"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace tessmar::infra::updater {
namespace {

using testing::TempDir;

// The mask drops the file type and keeps the permission, set-id and sticky bits.
mode_t mode_of(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(InstallProgram, ReplacesTheFileAndKeepsItsMode) {
  TempDir dir;
  auto program = dir.write("tessmar", "old program");
  ASSERT_EQ(::chmod(program.c_str(), 0751), 0);
  // Under this umask a file created with 0751 would end up as 0700, so the check below passes only
  // if the mode is set again after the replacement. The umask belongs to the whole process and is
  // put back at once.
  const auto old_umask = ::umask(077);
  auto ok = install_program(program, "new program");
  ::umask(old_umask);
  ASSERT_TRUE(ok.has_value()) << ok.error();
  EXPECT_EQ(TempDir::read(program), "new program");
  EXPECT_EQ(mode_of(program), 0751u);
  // The temporary file beside the program must be gone once it has been renamed.
  EXPECT_FALSE(std::filesystem::exists(dir / "tessmar.tmp"));
}

TEST(InstallProgram, RefusesWhatItCannotReplace) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  dir.write("target", "x");
  // The link points to a regular file, yet it is refused, because install_program looks at the
  // link itself.
  std::filesystem::create_symlink(dir / "target", dir / "link");
  struct Case {
    std::filesystem::path program;
    std::string error_end;
  };
  const Case cases[] = {
      {dir / "missing", "No such file or directory (os error 2)"},
      {dir / "folder", "it is not a regular file"},
      {dir / "link", "it is not a regular file"},
  };
  for (const auto& c : cases) {
    auto ok = install_program(c.program, "new");
    ASSERT_FALSE(ok.has_value()) << c.program;
    EXPECT_EQ(ok.error(), "cannot replace the program file " + c.program.string() + ": " + c.error_end);
  }
  EXPECT_EQ(TempDir::read(dir / "target"), "x");
}

// The error text of install_program as a user without special rights: the
// test itself, or a child process that gives up root's rights first (root
// may write anywhere).
std::string install_error_as_user(const std::filesystem::path& program) {
  if (::geteuid() != 0) {
    auto ok = install_program(program, "new");
    return ok ? "installed" : ok.error();
  }
  // The child has its own copy of the memory, so its result can only come back through the pipe.
  std::array<int, 2> pipe_fds{};
  if (::pipe(pipe_fds.data()) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    std::string text = "cannot drop root";
    // The group goes first: once the user is no longer root, setgid would be refused.
    if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
      auto ok = install_program(program, "new");
      text = ok ? "installed" : ok.error();
    }
    (void)!::write(pipe_fds[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string text;
  char buf[512];
  // Reads until the end of the pipe, which comes only when no writing end is open. That is why the
  // parent closes its own before this loop.
  for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return text;
}

TEST(InstallProgram, WithoutWriteAccessItIsAClearError) {
  TempDir dir;
  // The user the child turns into must be able to pass through this folder to reach the files.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  std::filesystem::create_directory(dir / "locked");
  std::filesystem::create_directory(dir / "open");
  auto in_locked = dir.write("locked/tessmar", "old");
  auto read_only = dir.write("open/tessmar", "old");
  // The files are written before the modes are locked. Each case blocks one thing only: here the
  // folder is read-only while the file is open to all, and below it is the other way round, so
  // each error can have just one cause.
  ASSERT_EQ(::chmod((dir / "locked").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(in_locked.c_str(), 0777), 0);
  ASSERT_EQ(::chmod((dir / "open").c_str(), 0777), 0);
  ASSERT_EQ(::chmod(read_only.c_str(), 0555), 0);
  EXPECT_EQ(install_error_as_user(in_locked), "cannot replace the program file " + in_locked.string() +
                                                  ": its folder is not writable (Permission denied (os error 13))");
  EXPECT_EQ(install_error_as_user(read_only), "cannot replace the program file " + read_only.string() +
                                                  ": it is not writable (Permission denied (os error 13))");
  EXPECT_EQ(TempDir::read(in_locked), "old");
  EXPECT_EQ(TempDir::read(read_only), "old");
  EXPECT_FALSE(std::filesystem::exists(dir / "open/tessmar.tmp"));
}

TEST(InstallProgram, FindsTheRunningProgram) {
  auto self = running_program();
  ASSERT_TRUE(self.has_value()) << self.error();
  EXPECT_TRUE(std::filesystem::is_regular_file(*self));
  // The name of the test executable; renaming that build target means changing it here too.
  EXPECT_EQ(self->filename(), "tessmar_infra_updater_tests");
}

}  // namespace
}  // namespace tessmar::infra::updater
