#pragma once
// Log export: the log files of the log folder packed into one ZIP archive in
// that folder, "logs_{local %Y%m%d_%H%M%S}.zip", for the user to send on.
//
// Packed: regular files (links followed) with the extension "log", and
// "panic.log", in byte order of their names, each under its bare name.
// Every entry is deflated at level 6, carries the export's time in UTC in
// the MS-DOS fields and the mode 0100644, and has no ZIP64 or extra fields.
// Files are streamed into the archive, never read whole into memory.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "infra/paths/paths.hpp"
#include "result.hpp"

namespace tessmar::infra::log_export {

using Clock = std::function<std::chrono::system_clock::time_point()>;

// Writes the archive of `dir`'s logs and answers its full path; a folder
// without log files gives an archive without entries. `dir` is made when it
// does not exist; when it cannot be made the export fails ("log dir does not
// exist: ..." with the reason). An archive begun before a later failure is
// kept, closed with the entries completed so far.
Result<std::filesystem::path> export_logs_in(const std::filesystem::path& dir,
                                             const Clock& now = std::chrono::system_clock::now);

// The same for the current log folder (paths::log_dir).
Result<std::filesystem::path> export_logs(const paths::Env& env = paths::process_env());

// The body of "export_logs_command": the archive's path as display text.
Result<std::string> export_logs_command(const paths::Env& env = paths::process_env());

}  // namespace tessmar::infra::log_export
