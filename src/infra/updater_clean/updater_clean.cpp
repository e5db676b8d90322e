/*
 * Makes one pass over a temporary folder and removes what is_leftover() picks by name and the
 * current user owns. The folder is opened once, and the ownership check and the removal both go
 * through that descriptor, so they work in the same folder even if its path changes meanwhile.
 * Failures are logged and not returned: an unreadable folder ends the pass, a failed entry does
 * not.
 */
#include "infra/updater_clean/updater_clean.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "infra/fs/os_error.hpp"
#include "infra/fs/quoted_path.hpp"
#include "infra/fs/remove_tree.hpp"
#include "infra/paths/paths.hpp"
#include "log/log.hpp"
#include "log/targets.hpp"

namespace tessmar::infra::updater_clean {
namespace {

std::string local_date(std::chrono::system_clock::time_point now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char buf[16];
  // A four-digit year gives eight digits, which fit the buffer with their closing zero; `n` leaves
  // the zero out.
  const std::size_t n = std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
  return std::string(buf, n);
}

}  // namespace

bool is_leftover(std::string_view name, std::string_view today) {
  return name.starts_with("tessmar") && name.find("updater") != std::string_view::npos &&
         name.find(today) == std::string_view::npos;
}

void clean_updater_files(const std::filesystem::path& temp_dir, std::chrono::system_clock::time_point now) {
  const int fd = ::open(temp_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // On success the stream owns `fd` and closedir() closes it; until then `fd` stays usable for the
  // calls in the loop.
  DIR* listing = fd < 0 ? nullptr : ::fdopendir(fd);
  if (listing == nullptr) {
    // Saved at once, since close() may change errno.
    const int err = errno;
    if (fd >= 0) ::close(fd);
    log::warn(log::targets::kUpdaterClean, "updater clean: failed to read temp dir {}: {}", fs::display_text(temp_dir),
              fs::os_error_text(err));
    return;
  }
  const std::string today = local_date(now);
  while (dirent* e = ::readdir(listing)) {
    const std::filesystem::path path = temp_dir / e->d_name;
    // This also passes over "." and "..", which do not start with "tessmar".
    if (!is_leftover(fs::display_text(e->d_name), today)) continue;
    struct stat st {};
    // The folder is shared: what another user left there is theirs.
    if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != ::geteuid()) continue;
    if (const int err = fs::remove_tree_at(fd, e->d_name); err != 0) {
      log::warn(log::targets::kUpdaterClean, "updater clean: failed to remove {}: {}", fs::display_text(path),
                fs::os_error_text(err));
    } else {
      log::info(log::targets::kUpdaterClean, "updater clean: removed {}", fs::display_text(path));
    }
  }
  ::closedir(listing);
}

void clean_updater_files() { clean_updater_files(paths::temp_dir()); }

}  // namespace tessmar::infra::updater_clean
