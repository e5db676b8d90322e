#pragma once
// Files with old modification times, for tests of age cut-offs: ages are
// measured back from a fixed `now` far from the real clock, which the code
// under test is handed in its place.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "support/temp_dir.hpp"

namespace tessmar::testing {

struct AgedFiles {
  std::chrono::system_clock::time_point now{std::chrono::seconds(1'900'000'000)};

  // Gives `path` (a link's target) the access and modification time now - age.
  ::testing::AssertionResult age(const std::filesystem::path& path, std::chrono::seconds age) const {
    const auto t = std::chrono::duration_cast<std::chrono::seconds>((now - age).time_since_epoch()).count();
    const timespec times[2] = {{t, 0}, {t, 0}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
      return ::testing::AssertionFailure() << "cannot set the times of " << path << ": " << std::strerror(errno);
    return ::testing::AssertionSuccess();
  }

  // Writes "x" to `name` in `dir` and gives it `age`; answers its path.
  std::filesystem::path write(const TempDir& dir, std::string_view name, std::chrono::seconds age) const {
    auto path = dir.write(name, "x");
    EXPECT_TRUE(this->age(path, age));
    return path;
  }
};

}  // namespace tessmar::testing
