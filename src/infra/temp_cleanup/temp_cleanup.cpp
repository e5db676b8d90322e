#include "infra/temp_cleanup/temp_cleanup.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>
#include <thread>

#include "infra/fs/mtime.hpp"
#include "infra/fs/quoted_path.hpp"
#include "infra/panic/crash_hook.hpp"
#include "log/log.hpp"
#include "log/targets.hpp"
#include "threads/named_thread.hpp"

namespace tessmar::infra::temp_cleanup {
namespace {

constexpr std::array<std::string_view, 2> kSystemPrefixes{"screenshot_", "export_"};
constexpr std::array<std::string_view, 1> kAppDataPrefixes{"export_"};

bool has_prefix(std::string_view name, std::span<const std::string_view> prefixes) {
  for (auto p : prefixes) {
    if (name.starts_with(p)) return true;
  }
  return false;
}

bool valid_utf8(std::string_view name) { return fs::display_text(std::filesystem::path(std::string(name))) == name; }

// The folder, opened when it is a real directory (not a link) that we own; -1 otherwise.
int open_owned_dir(const std::filesystem::path& dir) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return -1;
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat opened {};
  // The folder that was opened is the one that was checked.
  if (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The entry's metadata when it is a regular file of ours, read without following a link.
bool owned_regular_file(int dir_fd, const char* name, struct stat& st) {
  const int fd = ::openat(dir_fd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
  ::close(fd);
  return ok;
}

}  // namespace

std::size_t cleanup_dir(const std::filesystem::path& dir, std::span<const std::string_view> prefixes,
                        std::chrono::system_clock::time_point now) {
  const int fd = open_owned_dir(dir);
  if (fd < 0) return 0;
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    return 0;
  }
  const auto cut = fs::cutoff(now, kMaxAge);
  std::size_t removed = 0;
  while (dirent* e = ::readdir(listing)) {
    const std::string_view name = e->d_name;
    if (!has_prefix(name, prefixes) || !valid_utf8(name)) continue;
    struct stat st {};
    if (!owned_regular_file(fd, e->d_name, st)) continue;
    if (!(fs::modified_time(st) < cut)) continue;
    // unlinkat removes the entry itself: had it been swapped for a link since
    // the check, only that link would go.
    if (::unlinkat(fd, e->d_name, 0) != 0) continue;
    ++removed;
    log::debug(log::targets::kTempCleanup, "[TempCleanup] Removed stale file: {}", fs::quoted_form(dir / name));
  }
  ::closedir(listing);
  if (removed > 0) {
    log::info(log::targets::kTempCleanup, "[TempCleanup] Removed {} stale file(s) from {}", removed,
              fs::quoted_form(dir));
  }
  return removed;
}

std::size_t cleanup_system_temp_dir(const paths::Env& env, std::chrono::system_clock::time_point now) {
  return cleanup_dir(paths::temp_dir(env) / "tessmar", kSystemPrefixes, now);
}

std::size_t cleanup_app_data_tmp_dir(const paths::Env& env, std::chrono::system_clock::time_point now) {
  auto data = paths::app_data_dir(env);
  if (!data) return 0;
  return cleanup_dir(*data / "tmp", kAppDataPrefixes, now);
}

void spawn_periodic_cleanup() {
  threads::start_named("tessmar-cleanup", [] {
    log::info(log::targets::kTempCleanup, "[TempCleanup] Periodic cleanup thread started (interval: 24h)");
    for (;;) {
      std::this_thread::sleep_for(kInterval);
      try {
        cleanup_system_temp_dir();
        cleanup_app_data_tmp_dir();
      } catch (...) {
        panic::record_caught_exception();
        // A pass that throws (out of memory) is skipped; the next one runs as usual.
      }
    }
  }).detach();
}

}  // namespace tessmar::infra::temp_cleanup
