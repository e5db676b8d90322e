#pragma once
// Temporary-file clean-up: stale files with known name prefixes are deleted
// from the program's folder inside the system temporary folder and from the
// "tmp" folder of the application data.
//
// The system temporary folder is shared between users, so a pass only works
// in a folder that is a real directory owned by us (not a link), walks it
// through its descriptor, never follows a link and deletes only regular files
// that we own. A link planted there is left alone, and so is its target.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <span>
#include <string_view>

#include "infra/paths/paths.hpp"

namespace tessmar::infra::temp_cleanup {

inline constexpr std::chrono::seconds kMaxAge{86400};
inline constexpr std::chrono::seconds kInterval{86400};

// One pass over `dir`: deletes the regular files whose name starts with one of
// `prefixes` and that have not changed for more than kMaxAge. Returns the
// number deleted; a folder that cannot be listed (or fails the ownership test)
// gives 0 quietly.
std::size_t cleanup_dir(const std::filesystem::path& dir, std::span<const std::string_view> prefixes,
                        std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The system temporary folder joined with "tessmar", prefixes "screenshot_" and "export_".
std::size_t cleanup_system_temp_dir(const paths::Env& env = paths::process_env(),
                                    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The application data folder joined with "tmp", prefix "export_"; nothing
// when there is no application data folder.
std::size_t cleanup_app_data_tmp_dir(const paths::Env& env = paths::process_env(),
                                     std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// Starts the thread that sleeps kInterval, then runs both passes, for ever.
// Returns at once; the thread ends with the process.
void spawn_periodic_cleanup();

}  // namespace tessmar::infra::temp_cleanup
