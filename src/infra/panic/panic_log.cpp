/*
 * Formats panic and front-end error records and appends them to one file in the log folder. The
 * formatting functions touch no file; the append functions take finished text, find the folder,
 * make it if needed and report system errors as text. The folder is process-wide state behind an
 * atomic pointer, and until it is set a relative default applies.
 */
#include "infra/panic/panic_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <system_error>

#include "infra/fs/os_error.hpp"

namespace tessmar::infra::panic {
namespace {

// Set once and never freed, so readers on any thread need no lock.
std::atomic<const std::filesystem::path*> g_log_dir{nullptr};

// Writes all of `text` to `fd`; false with errno set on failure.
bool write_all(int fd, std::string_view text) {
  // A call may take only part of the text, so the written front is cut off and the loop goes on
  // with the rest. Empty text succeeds without a call.
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

void set_log_dir(const std::filesystem::path& dir) {
  auto* fresh = new std::filesystem::path(dir);
  const std::filesystem::path* expected = nullptr;
  // Only the first caller finds a null pointer; a later one frees its own copy. The release half
  // pairs with the acquire load in log_dir(), so a reader that sees the pointer also sees the
  // complete path.
  if (!g_log_dir.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) delete fresh;
}

std::filesystem::path log_dir() {
  if (const auto* dir = g_log_dir.load(std::memory_order_acquire)) return *dir;
  return std::filesystem::path(".") / "logs";
}

std::string format_timestamp(std::chrono::system_clock::time_point when) {
  const auto since = when.time_since_epoch();
  // Rounds down rather than toward zero, so the milliseconds stay within 0 to 999 before 1970 too:
  // -0.5 s becomes second -1 plus 500 ms.
  const auto secs = std::chrono::floor<std::chrono::seconds>(since);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since - secs).count();
  const std::time_t t = static_cast<std::time_t>(secs.count());
  std::tm local{};
  ::localtime_r(&t, &local);
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 0 print as 2026-01.
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour, local.tm_min, local.tm_sec, millis);
}

std::string panic_record(std::string_view timestamp, std::string_view location, std::string_view message,
                         std::string_view backtrace) {
  return fmt::format("\n=== PANIC at {} ===\nLocation: {}\nMessage: {}\nBacktrace:\n{}\n", timestamp, location, message,
                     backtrace);
}

std::string frontend_error_record(std::string_view timestamp, std::string_view error) {
  return fmt::format("\n=== FRONTEND ERROR at {} ===\n{}\n", timestamp, error);
}

Result<void> append_to_log_file_in(const std::filesystem::path& dir, std::string_view text) {
  std::error_code ec;
  // Runs on each append, so a folder deleted meanwhile comes back; one that exists is no error.
  std::filesystem::create_directories(dir, ec);
  if (ec) return fail(fs::os_error_text(ec.value()));
  const std::filesystem::path file = dir / kFileName;
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return fail(fs::os_error_text(errno));
  const bool written = write_all(fd, text);
  // Kept before close(), which may overwrite errno.
  const int write_errno = errno;
  ::close(fd);
  if (!written) return fail(fs::os_error_text(write_errno));
  return {};
}

Result<void> append_to_log_file(std::string_view text) { return append_to_log_file_in(log_dir(), text); }

Result<void> write_frontend_error(std::string_view error) {
  return append_to_log_file(frontend_error_record(format_timestamp(std::chrono::system_clock::now()), error));
}

}  // namespace tessmar::infra::panic
