/*
 * Tries a plain unlink first, and only when the error hints at a folder empties it by recursion
 * and removes it.
 */
#include "infra/fs/remove_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tessmar::infra::fs {

int remove_tree_at(int dir_fd, const char* name) {
  if (::unlinkat(dir_fd, name, 0) == 0) return 0;
  // Unlinking a folder gives EISDIR on Linux and EPERM under POSIX.
  if (errno != EISDIR && errno != EPERM) return errno;
  const int fd = ::openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int err = errno;
    ::close(fd);
    return err;
  }
  // From here `dir` owns fd, and closedir closes it.
  int first = 0;
  while (dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    const int err = remove_tree_at(fd, e->d_name);
    // Later entries are still tried, and a final ENOTEMPTY cannot hide the first error.
    if (err != 0 && first == 0) first = err;
  }
  ::closedir(dir);
  if (::unlinkat(dir_fd, name, AT_REMOVEDIR) != 0 && first == 0) first = errno;
  return first;
}

}  // namespace tessmar::infra::fs
