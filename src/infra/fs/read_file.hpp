#pragma once
// Reading a whole file into memory, with an upper bound on its size.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <limits>
#include <string>

namespace tessmar::infra::fs {

struct ReadFailure {
  int os_error = 0;  // the errno; EFBIG when the file is larger than allowed
  std::string text;  // the system's text ("No such file or directory (os error 2)"), or "file too large"
};

// The file's bytes. A file longer than `max_bytes` fails with EFBIG and the
// text "file too large" (checked while reading, so growing files and special
// files are bounded too).
std::expected<std::string, ReadFailure> read_file(const std::filesystem::path& path,
                                                  std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

}  // namespace tessmar::infra::fs
