/*
 * Turns the library's bytes into a callable entry by trying three places in turn: a cached file, a
 * memory file and a temporary file. Each way ends in open_library, which loads the file and looks
 * up the entry. The first success is returned; otherwise the reasons are joined into one message.
 * The cached copy is reused only when its content matches byte for byte, and is otherwise written
 * under a temporary name and renamed into place.
 */
#include "launcher/embedded_program.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace tessmar::launcher {
namespace {

constexpr const char* kEntry = "tessmar_program_main";
constexpr std::string_view kCopyPrefix = "tessmar-program-";

// The system's text for errno (strerror's, without its shared buffer).
std::string os_error(const std::string& what) {
  // Read before the string work below, which may change errno.
  const int err = errno;
  return what + ": " + std::system_category().message(err);
}

// A write may take fewer bytes than asked: if 4 of 10 go out, the next call sends the other 6 from
// offset 4. An interrupted call is repeated, and a result of zero counts as failure so the loop
// cannot spin.
bool write_all(int fd, std::span<const unsigned char> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Whether `st` belongs to this user and nobody else may write it.
bool only_ours(const struct stat& st) { return st.st_uid == ::getuid() && (st.st_mode & 022) == 0; }

// Whether the file at `path` is this user's alone and holds exactly `bytes`.
bool holds(const std::filesystem::path& path, std::span<const unsigned char> bytes) {
  // O_NOFOLLOW refuses a symbolic link at this name. The checks below use the open descriptor, so
  // they concern the same file that is then read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st {};
  bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && only_ours(st) &&
              static_cast<std::size_t>(st.st_size) == bytes.size();
  // Compares in pieces of up to 65536 bytes; with full reads, 150000 bytes take pieces of 65536,
  // 65536 and 18928.
  std::vector<unsigned char> chunk(1 << 16);
  std::size_t at = 0;
  while (same && at < bytes.size()) {
    const ssize_t n = ::read(fd, chunk.data(), std::min(chunk.size(), bytes.size() - at));
    if (n < 0 && errno == EINTR) continue;
    // A read of zero means the file ended early, which counts as different and ends the loop.
    same = n > 0 && std::memcmp(chunk.data(), bytes.data() + at, static_cast<std::size_t>(n)) == 0;
    at += n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  ::close(fd);
  return same;
}

// Removes the copies of other builds in `folder`.
void remove_other_copies(const std::filesystem::path& folder, const std::filesystem::path& keep) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    // `keep` must be built from the same `folder`, since whole paths are compared. A temporary
    // file left by an interrupted write has the prefix too and is removed as well.
    if (name.starts_with(kCopyPrefix) && entry.path() != keep) std::filesystem::remove(entry.path(), ec);
  }
}

Result<ProgramMain> entry_of(void* handle) {
  void* entry = ::dlsym(handle, kEntry);
  if (entry == nullptr) return fail(std::string("the program has no entry ") + kEntry);
  return reinterpret_cast<ProgramMain>(entry);
}

Result<ProgramMain> open_library(const std::string& path) {
  // RTLD_LOCAL keeps the library's symbols out of the lookups of libraries loaded later; the entry
  // is found through the handle instead.
  void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror clears its message once read, so it is called once and the result kept.
    const char* why = ::dlerror();
    return fail(why != nullptr ? why : "the program cannot be loaded from " + path);
  }
  return entry_of(handle);
}

// From an anonymous memory file.
Result<ProgramMain> load_from_memory(std::span<const unsigned char> library) {
  const int fd = ::memfd_create("tessmar-program", MFD_CLOEXEC);
  if (fd < 0) return fail(os_error("no memory file"));
  if (!write_all(fd, library)) {
    ::close(fd);
    return fail(os_error("cannot write the memory file"));
  }
  // dlopen needs a path, and this one names the open descriptor, so the descriptor must stay open
  // until the load is done.
  auto loaded = open_library("/proc/self/fd/" + std::to_string(fd));
  ::close(fd);  // a loaded library keeps its mapping
  return loaded;
}

// From a file only this user can read in the temporary folder, removed once loaded.
Result<ProgramMain> load_from_temporary_file(std::span<const unsigned char> library) {
  const char* tmp = std::getenv("TMPDIR");
  // An unset or empty TMPDIR means /tmp. mkostemp overwrites the six X's in place, so `path` then
  // holds the real name.
  std::string path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tessmar-program-XXXXXX";
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return fail(os_error("cannot make " + path));
  const bool written = write_all(fd, library);
  ::close(fd);
  if (!written) {
    ::unlink(path.c_str());
    return fail(os_error("cannot write " + path));
  }
  auto loaded = open_library(path);
  ::unlink(path.c_str());
  return loaded;
}

}  // namespace

Result<std::filesystem::path> cached_copy(const std::filesystem::path& folder, std::span<const unsigned char> library,
                                          std::string_view id) {
  std::error_code ec;
  // Makes only the parents; the folder itself is left to mkdir, which sets its mode. An error here
  // is not checked because mkdir then fails and reports it.
  std::filesystem::create_directories(folder.parent_path(), ec);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(os_error("cannot make " + folder.string()));
  struct stat st {};
  // An existing folder is accepted by mkdir, so its type, owner and mode are checked here. lstat
  // does not follow a link, so a link in the folder's place is refused. Mode 0755 passes, while
  // 0775 fails on the group's write bit.
  if (::lstat(folder.c_str(), &st) != 0) return fail(os_error("cannot read " + folder.string()));
  if (!S_ISDIR(st.st_mode) || !only_ours(st)) return fail(folder.string() + " is not this user's folder alone");
  const auto path = folder / (std::string(kCopyPrefix) + std::string(id) + ".so");
  if (holds(path, library)) return path;
  // In the same folder as the final name, so the rename stays on one file system and replaces an
  // older copy in one step.
  std::string temporary = path.string() + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return fail(os_error("cannot make " + temporary));
  // Flushed before it takes the copy's name: a copy found later is whole,
  // and its pages are clean file cache, not memory of the program's own.
  const bool written = write_all(fd, library) && ::fchmod(fd, 0500) == 0 && ::fdatasync(fd) == 0;
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    // The text is taken before unlink, which may change errno.
    const std::string why = os_error("cannot write " + path.string());
    ::unlink(temporary.c_str());
    return fail(why);
  }
  // Reached only once the new copy is in place, so a failed write leaves the older copies alone.
  remove_other_copies(folder, path);
  return path;
}

Result<ProgramMain> load_program(std::span<const unsigned char> library, std::string_view id,
                                 const std::filesystem::path& cache) {
  if (library.empty()) return fail("the program is not built into this file");
  // Gathers the reason of each failed way, joined by "; " in the order tried.
  std::string why;
  if (auto copy = cached_copy(cache, library, id)) {
    if (auto loaded = open_library(copy->string()))
      return loaded;
    else
      why = loaded.error();
  } else {
    why = copy.error();
  }
  if (auto loaded = load_from_memory(library))
    return loaded;
  else
    why += "; " + loaded.error();
  if (auto loaded = load_from_temporary_file(library))
    return loaded;
  else
    why += "; " + loaded.error();
  return fail(why);
}

}  // namespace tessmar::launcher
