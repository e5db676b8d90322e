#pragma once
// The crash record of a fatal signal, written from inside the signal handler.
// Only async-signal-safe calls run there: everything that needs allocation,
// locks or the time-zone database (the file's path, the zone offset, the
// unwinder, a scratch file for frame names) is made ready beforehand.

#include <signal.h>

#include <filesystem>

namespace tessmar::infra::panic::signal_record {

// Prepares the record for crashes logged to "panic.log" in `dir`.
void prepare(const std::filesystem::path& dir);

// Takes the local zone's current offset from UTC again (after a change of
// daylight-saving time); called whenever an ordinary record is written.
void refresh_zone_offset();

// Appends the panic record of `sig` in one write. Async-signal-safe; does
// nothing before prepare().
void write(int sig, const siginfo_t* info) noexcept;

}  // namespace tessmar::infra::panic::signal_record
