#include "infra/updater/install.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "infra/fs/atomic_write.hpp"
#include "infra/fs/os_error.hpp"

namespace tessmar::infra::updater {

Result<std::filesystem::path> running_program() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return fail(fmt::format("cannot find the program file: {}", fs::os_error_text(ec.value())));
  if (path.native().ends_with(" (deleted)")) return fail("the program file was removed or replaced since it started");
  return path;
}

Result<void> install_program(const std::filesystem::path& program, std::string_view bytes) {
  const auto cannot = [&](std::string_view why) {
    return fail(fmt::format("cannot replace the program file {}: {}", program.string(), why));
  };
  struct stat st {};
  if (::lstat(program.c_str(), &st) != 0) return cannot(fs::os_error_text(errno));
  if (!S_ISREG(st.st_mode)) return cannot("it is not a regular file");
  auto folder = program.parent_path();
  if (folder.empty()) folder = ".";
  // Renaming needs the folder; the file itself must be ours to change as well,
  // so a program installed for all users is never replaced by one of them.
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return cannot(fmt::format("its folder is not writable ({})", fs::os_error_text(errno)));
  if (::access(program.c_str(), W_OK) != 0)
    return cannot(fmt::format("it is not writable ({})", fs::os_error_text(errno)));
  if (auto written = fs::write_file_atomic(program, bytes, st.st_mode & 07777); !written)
    return cannot(written.error());
  // The new file was created under the umask; give it exactly the old bits
  // again. The new program is in place already, so a failure here (which
  // would only leave it less widely readable) is no failure of the update.
  (void)::chmod(program.c_str(), st.st_mode & 07777);
  return {};
}

}  // namespace tessmar::infra::updater
