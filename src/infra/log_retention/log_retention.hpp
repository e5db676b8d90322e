#pragma once
// Log retention: files with the extension "log" in the log folder are deleted
// once they have not changed for more than 1,800 s. The crash log
// "panic.log" is kept for 30 days instead: it is what the log export packs
// for a report, and the crash it records usually ends the program, so the
// next start (often much later) would otherwise delete it before it could
// be exported. The rotating log lives outside that folder, so the live log is
// never a candidate.

#include <chrono>
#include <cstddef>
#include <filesystem>

namespace tessmar::infra::log_retention {

inline constexpr std::chrono::seconds kMaxAge{1800};
inline constexpr std::chrono::seconds kCrashLogMaxAge{std::chrono::days{30}};
inline constexpr std::chrono::seconds kInterval{600};

// One pass over `dir`; returns the number of files deleted. A folder that
// cannot be listed gives 0 quietly.
std::size_t cleanup_dir(const std::filesystem::path& dir,
                        std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// Starts the thread that sleeps kInterval, then runs a pass on the current log
// folder, for ever. Returns at once; the thread ends with the process.
void spawn_periodic_cleanup();

}  // namespace tessmar::infra::log_retention
