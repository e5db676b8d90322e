/*
 * Deletes stale log files from a folder, once per call of cleanup_dir or over and over from a
 * detached thread. cleanup_dir derives a cut-off time for ordinary logs and one for the crash log,
 * then compares each log's modification time with the one that applies. An entry that cannot be
 * examined or deleted is passed over without a message.
 */
#include "infra/log_retention/log_retention.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <thread>

#include "infra/fs/mtime.hpp"
#include "infra/fs/quoted_path.hpp"
#include "infra/panic/crash_hook.hpp"
#include "infra/panic/panic_log.hpp"
#include "infra/paths/paths.hpp"
#include "log/log.hpp"
#include "log/targets.hpp"
#include "threads/named_thread.hpp"

namespace tessmar::infra::log_retention {

std::size_t cleanup_dir(const std::filesystem::path& dir, std::chrono::system_clock::time_point now) {
  const auto cut = fs::cutoff(now, kMaxAge);
  const auto crash_log_cut = fs::cutoff(now, kCrashLogMaxAge);
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return 0;
  std::size_t removed = 0;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::filesystem::path& path = it->path();
    if (path.extension() != ".log") continue;
    struct stat st {};
    // Follows links, so a link is as old as its target, while unlink below removes just the link.
    if (::stat(path.c_str(), &st) != 0) continue;
    const bool crash_log = path.filename() == panic::kFileName;
    // Strictly earlier: a log aged exactly 1,800 s stays, one of 1,801 s goes.
    if (!(fs::modified_time(st) < (crash_log ? crash_log_cut : cut))) continue;
    // Deleted as a file: a folder named like a log fails here and stays.
    if (::unlink(path.c_str()) != 0) continue;
    ++removed;
    log::info(log::targets::kLogRetention, "[LogRetention] Removed stale log: {}", fs::quoted_form(path));
  }
  if (removed > 0) {
    log::info(log::targets::kLogRetention, "[LogRetention] Removed {} stale log(s) from {}", removed,
              fs::quoted_form(dir));
  }
  return removed;
}

void spawn_periodic_cleanup() {
  threads::start_named("tessmar-logs", [] {
    for (;;) {
      std::this_thread::sleep_for(kInterval);
      try {
        // The folder and the current time are worked out afresh for each pass.
        cleanup_dir(paths::log_dir());
      } catch (...) {
        panic::record_caught_exception();
        // A pass that throws (out of memory) is skipped; the next one runs as usual.
      }
    }
  }).detach();
}

}  // namespace tessmar::infra::log_retention
