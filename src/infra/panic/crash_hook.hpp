#pragma once
// The crash hook: a panic record in "panic.log" for every failure that ends a
// thread or the process, then the handler that was there before runs as usual.
//
// - an exception that reaches std::terminate (uncaught, or thrown through a
//   noexcept function): its message and the trace of the failing thread,
//   then the previous terminate handler (normally the report on standard
//   error and abort);
// - an exception caught at the top of one of our threads, which then ends:
//   the thread top calls record_caught_exception() in its catch block;
// - SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT: a record written with
//   async-signal-safe calls only, then the previous action of the signal.

#include <filesystem>
#include <source_location>
#include <string_view>

namespace tessmar::infra::panic {

// Stores the log folder (first call wins) and installs the hook (once).
void setup_panic_hook(const std::filesystem::path& dir);

// Appends a panic record for `message` with the current thread's trace.
// Never fails: a record that cannot be written is dropped.
void record_panic(std::string_view location, std::string_view message) noexcept;

// Inside a catch block at a thread's top: records the exception being
// handled, with the place that caught it as the location.
void record_caught_exception(std::source_location where = std::source_location::current()) noexcept;

// The message of the exception being handled: what() of a std::exception, a
// thrown text, else "Unknown panic message".
std::string current_exception_message();

// The current thread's trace, one numbered frame a line, with source
// locations where the program's debug information knows them.
std::string current_backtrace();

}  // namespace tessmar::infra::panic
