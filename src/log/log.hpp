#pragma once
// The logging facade every module writes through.
//
// A line reads "[2026-01-02 03:04:05.123456][INFO][tessmar_lib::core::engine] message":
// local time with six fraction digits, the level in capitals, the target (the
// module path) and the message. No level filter is applied: every level is
// written to every output. A record is always one line: a message's line
// breaks and other control characters (a message may quote outside input,
// such as a profile name from a URL) are written as escapes ("\n", "\r",
// "\x1b"), so that no text can end a record and forge the next. A message
// longer than kMaxMessageBytes is cut there (at a character's start) and
// says how long it was, so that no single record (a word of a launch, a
// URL) can push the log file's history out.

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace tessmar::log {

enum class Level { Error, Warn, Info, Debug, Trace };

inline constexpr std::size_t kMaxMessageBytes = 4096;

std::string_view level_name(Level level);

// One formatted record as the outputs receive it.
struct Record {
  Level level;
  std::string target;
  std::string message;
  std::string line;  // the complete formatted line, without a line break
};

// Writes one message. Safe from any thread.
void write(Level level, std::string_view target, std::string_view message);

// The message as it is written: control characters other than the tab
// escaped and the length bounded (see above); anything else unchanged.
std::string one_line(std::string_view message);

template <class... A>
void error(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  write(Level::Error, target, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void warn(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  write(Level::Warn, target, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void info(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  write(Level::Info, target, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void debug(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  write(Level::Debug, target, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void trace(std::string_view target, fmt::format_string<A...> f, A&&... a) {
  write(Level::Trace, target, fmt::format(f, std::forward<A>(a)...));
}

// An output for log records. Outputs are called under the facade's lock, one
// record at a time, in the order the records were written.
using Output = std::function<void(const Record&)>;

// Adds an output; the returned token removes it again when destroyed.
class OutputToken {
 public:
  OutputToken() = default;
  explicit OutputToken(std::uint64_t id) : id_(id) {}
  OutputToken(OutputToken&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  OutputToken& operator=(OutputToken&& other) noexcept;
  OutputToken(const OutputToken&) = delete;
  OutputToken& operator=(const OutputToken&) = delete;
  ~OutputToken();

 private:
  std::uint64_t id_ = 0;
};
[[nodiscard]] OutputToken add_output(Output output);

// Standard output is on by default; tests switch it off to keep their output short.
void set_stdout_enabled(bool enabled);

// Adds a size-rotating log file (the rotating sink of the logging library).
// Returns false when the file cannot be opened.
bool add_rotating_file(const std::string& path, std::size_t max_bytes, std::size_t max_files);

}  // namespace tessmar::log
