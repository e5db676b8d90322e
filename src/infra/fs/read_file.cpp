/*
 * Reads a file through one descriptor: open, fstat to judge type and size, then a read loop that
 * applies the size limit again. Judging the open descriptor rather than the path means the checks
 * and the reads concern the same file. Each failure carries an errno and a text.
 */
#include "infra/fs/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "infra/fs/os_error.hpp"

namespace tessmar::infra::fs {

namespace {

std::unexpected<ReadFailure> os_failure(int errnum) {
  return std::unexpected(ReadFailure{errnum, os_error_text(errnum)});
}

std::unexpected<ReadFailure> too_large() { return std::unexpected(ReadFailure{EFBIG, "file too large"}); }

std::unexpected<ReadFailure> not_regular() { return std::unexpected(ReadFailure{EINVAL, "not a regular file"}); }

}  // namespace

std::expected<std::string, ReadFailure> read_file(const std::filesystem::path& path, std::size_t max_bytes) {
  // Without blocking: opening a FIFO would otherwise wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return os_failure(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  struct stat st {};
  if (::fstat(fd, &st) != 0) return os_failure(errno);
  // A folder opens read-only without error, so it is turned away here.
  if (S_ISDIR(st.st_mode)) return os_failure(EISDIR);
  if (!S_ISREG(st.st_mode)) return not_regular();
  if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) return too_large();

  std::string out;
  if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_failure(errno);
    }
    if (n == 0) break;
    // `out` never exceeds max_bytes, so the subtraction cannot wrap: with a limit of 5 and 3 bytes
    // held, a read of 3 is over the room of 2.
    if (static_cast<std::size_t>(n) > max_bytes - out.size()) return too_large();
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace tessmar::infra::fs
