#pragma once
// The crash and front-end error log: "panic.log" in the log folder, plain
// UTF-8 text that is only ever appended to. Each record starts with a line
// feed (so an empty line precedes it) and is written with one append, so
// records of different threads never interleave.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "result.hpp"

namespace tessmar::infra::panic {

inline constexpr std::string_view kFileName = "panic.log";

// Fills the process-wide log folder once; later calls keep the first folder.
void set_log_dir(const std::filesystem::path& dir);

// The folder records go to: the one set, else the relative "./logs".
std::filesystem::path log_dir();

// "2026-01-31 23:59:59.123": local time, milliseconds, no zone.
std::string format_timestamp(std::chrono::system_clock::time_point when);

// "\n=== PANIC at {ts} ===\nLocation: {location}\nMessage: {message}\nBacktrace:\n{backtrace}\n"
std::string panic_record(std::string_view timestamp, std::string_view location, std::string_view message,
                         std::string_view backtrace);

// "\n=== FRONTEND ERROR at {ts} ===\n{error}\n"
std::string frontend_error_record(std::string_view timestamp, std::string_view error);

// Appends `text` to "panic.log" in `dir`, creating the folder and its parents
// (0777 before the umask) and the file (0666) when missing. The text goes out
// in one write on a file opened for appending. The error is the system's text.
Result<void> append_to_log_file_in(const std::filesystem::path& dir, std::string_view text);

// The same in log_dir().
Result<void> append_to_log_file(std::string_view text);

// Appends a front-end error record for the page's error text, unchanged
// (it may span lines; nothing is escaped or cut).
Result<void> write_frontend_error(std::string_view error);

}  // namespace tessmar::infra::panic
