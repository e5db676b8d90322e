#pragma once
// Replacing a file's whole content so that readers see the old content or the
// new one, never a mixture, and a failure leaves the old file as it was.

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "result.hpp"

namespace tessmar::infra::fs {

// The temporary sibling the new content is written to first: the target's
// path with ".tmp" appended. A leftover from an earlier crash is overwritten.
std::filesystem::path temp_path_for(const std::filesystem::path& target);

// Writes `bytes` to temp_path_for(target), created with the permission bits
// `mode` less the process umask, flushes it to disk and renames it over
// `target`. On failure the temporary
// file is removed, `target` is untouched and the error is the system's text
// ("No such file or directory (os error 2)"). The folder must exist.
Result<void> write_file_atomic(const std::filesystem::path& target, std::string_view bytes, mode_t mode);

}  // namespace tessmar::infra::fs
