#pragma once
// Last-modification times on the system's wall clock, and the cut-off of an
// age test.

#include <sys/stat.h>

#include <chrono>

namespace tessmar::infra::fs {

using WallTime = std::chrono::system_clock::time_point;

inline WallTime modified_time(const struct stat& st) {
  return WallTime(std::chrono::duration_cast<WallTime::duration>(std::chrono::seconds(st.st_mtim.tv_sec) +
                                                                 std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

// now - age; the epoch when that cannot be represented (so nothing is old enough).
inline WallTime cutoff(WallTime now, std::chrono::seconds age) {
  if (now.time_since_epoch() < age) return WallTime{};
  return now - age;
}

}  // namespace tessmar::infra::fs
