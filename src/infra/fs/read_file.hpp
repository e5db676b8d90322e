#pragma once
// Reading a whole file into memory, with an upper bound on its size.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

namespace tessmar::infra::fs {

// The most any settings file (the store, an import) is read into memory.
inline constexpr std::size_t kMaxSettingsFileBytes = std::size_t{16} * 1024 * 1024;

struct ReadFailure {
  int os_error = 0;  // the errno; EFBIG when the file is larger than allowed, EINVAL when not a regular file
  std::string text;  // the system's text ("No such file or directory (os error 2)"), "file too large"
                     // or "not a regular file"
};

// The bytes of a regular file (or of a link to one). The file is opened
// without blocking, so a FIFO or a device answers at once: anything but a
// regular file fails with EINVAL and "not a regular file" (a folder with the
// system's EISDIR text). A file longer than `max_bytes` fails with EFBIG and
// the text "file too large" (checked while reading, so a file that grows is
// bounded too).
std::expected<std::string, ReadFailure> read_file(const std::filesystem::path& path,
                                                  std::size_t max_bytes = kMaxSettingsFileBytes);

}  // namespace tessmar::infra::fs
