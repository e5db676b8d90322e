#pragma once
// Putting a verified program file in place of the running program: the new
// file is written beside the old one, flushed to disk and renamed over it, so
// the program file is always either the old program or the new one.

#include <filesystem>
#include <string_view>

#include "result.hpp"

namespace tessmar::infra::updater {

// The file the running process was started from (resolved through
// /proc/self/exe); an error when it was removed or cannot be read.
Result<std::filesystem::path> running_program();

// Replaces the regular file `program` by `bytes`, keeping its permission
// bits. When the file or its folder is not writable by this user the error
// says so and nothing is changed; so does every other failure.
Result<void> install_program(const std::filesystem::path& program, std::string_view bytes);

}  // namespace tessmar::infra::updater
