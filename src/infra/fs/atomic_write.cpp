#include "infra/fs/atomic_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "infra/fs/os_error.hpp"

namespace tessmar::infra::fs {

namespace {

// Closes the descriptor and removes the temporary file unless released.
class PendingTemp {
 public:
  PendingTemp(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  PendingTemp(const PendingTemp&) = delete;
  PendingTemp& operator=(const PendingTemp&) = delete;
  ~PendingTemp() {
    if (fd_ >= 0) ::close(fd_);
    if (!released_) ::unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  // Closes the descriptor; answers 0 or the errno of the failed close.
  int close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : errno;
  }
  void release() { released_ = true; }

 private:
  int fd_;
  std::filesystem::path path_;
  bool released_ = false;
};

std::unexpected<std::string> os_fail(int errnum) { return fail(os_error_text(errnum)); }

}  // namespace

std::filesystem::path temp_path_for(const std::filesystem::path& target) {
  std::filesystem::path p = target;
  p += ".tmp";
  return p;
}

Result<void> write_file_atomic(const std::filesystem::path& target, std::string_view bytes, mode_t mode) {
  const auto temp = temp_path_for(target);
  // A leftover of an earlier crash goes first, so the new file gets exactly
  // the bits asked for; O_EXCL also refuses to follow a planted link.
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT && errno != EISDIR) return os_fail(errno);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return os_fail(errno);
  PendingTemp pending(fd, temp);
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_fail(errno);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return os_fail(errno);
  if (int e = pending.close(); e != 0) return os_fail(e);
  if (::rename(temp.c_str(), target.c_str()) != 0) return os_fail(errno);
  pending.release();
  // Make the rename itself durable; a failure here changes nothing for readers.
  auto dir = target.parent_path();
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

}  // namespace tessmar::infra::fs
