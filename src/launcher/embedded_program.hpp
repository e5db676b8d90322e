#pragma once
// The program itself, a shared library built into the launcher's file (so the
// program stays one file, as the updater replaces it). It is loaded from a
// copy in the user's cache folder, made once per build of the program (an
// ordinary file: its pages are the system's file cache, shared and clean);
// where that folder cannot serve, from an anonymous memory file, and last
// from a private temporary file removed at once.

#include <filesystem>
#include <span>
#include <string_view>

#include "result.hpp"

namespace tessmar::launcher {

// The program's entry: the launch's arguments in, the exit code out.
using ProgramMain = int (*)(int argc, char** argv);

// The library's bytes and the id of this build of them (the build embeds
// both; generated embedded_program_library.cpp).
std::span<const unsigned char> embedded_library();
std::string_view embedded_library_id();

// The copy of the library for build `id` in `folder` (made, mode 0700, when
// missing): "tessmar-program-{id}.so", written when missing or different;
// copies of other builds there are removed. Fails when the folder is not
// this user's alone or cannot be written.
Result<std::filesystem::path> cached_copy(const std::filesystem::path& folder, std::span<const unsigned char> library,
                                          std::string_view id);

// The entry of the loaded library, or why it could not be loaded. `cache`:
// the folder for its copy (the user's cache folder's "com.tessmar.app").
Result<ProgramMain> load_program(std::span<const unsigned char> library, std::string_view id,
                                 const std::filesystem::path& cache);

}  // namespace tessmar::launcher
