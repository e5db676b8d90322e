/*
 * Maps a key to a hashed file name and reads or replaces that file. Loading and storing both go
 * through `path_for`, so they agree on the file. A store writes a temporary sibling, closes it and
 * renames it over the target, with the first error number carried back for the log. No failure is
 * returned as an error: a load answers nothing and a store just ends.
 */
#include "infra/icon_cache/icon_cache.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "infra/fs/os_error.hpp"
#include "infra/fs/read_file.hpp"
#include "infra/icon_cache/siphash.hpp"
#include "log/log.hpp"

namespace tessmar::infra::icon_cache {

namespace {

// Icons are small; a larger file is not one of ours and counts as a miss.
constexpr std::size_t kMaxIconBytes = std::size_t{16} * 1024 * 1024;

// Sole owner of a descriptor. Copies are deleted because two owners would close the same number
// twice.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { close(); }
  int get() const { return fd_; }
  // Closes now; the error number of a failed close, else 0.
  int close() {
    if (fd_ < 0) return 0;
    // The member becomes -1 before the result is known, so the destructor does not repeat a failed
    // close on a number that may already belong to another file.
    const int rc = ::close(std::exchange(fd_, -1));
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// A sibling name no other store uses at the same time.
std::filesystem::path unique_temp_for(const std::filesystem::path& target) {
  // The process id separates processes and the counter separates stores within one, giving names
  // like "ef09e0f4895a251d.png.4242.0.tmp".
  static std::atomic<std::uint64_t> counter{0};
  auto name = target.filename().string();
  name += fmt::format(".{}.{}.tmp", ::getpid(), counter.fetch_add(1));
  // Staying in the target's folder keeps both names on one file system, which `rename` requires.
  return target.parent_path() / name;
}

// 0 on success, else the error number.
int write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const auto n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // `write` may take fewer bytes than offered, so the loop goes on with the rest.
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return 0;
}

// 0 on success, else the error number; the temporary file never stays.
int write_replacing(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
  const auto temp = unique_temp_for(target);
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return errno;
  int err = write_all(fd.get(), bytes);
  // Some file systems report a write error only on close, so it is checked before the rename. An
  // earlier error takes precedence.
  if (const int closed = fd.close(); err == 0) err = closed;
  if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(temp.c_str());
  return err;
}

}  // namespace

std::string file_name_for(std::string_view key) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(key.size() + 1);
  for (char c : key) {
    // Going through an unsigned byte keeps UTF-8 bytes from turning negative. "Abc" is hashed as
    // 61 62 63 ff.
    auto b = static_cast<std::uint8_t>(c);
    if (b >= 'A' && b <= 'Z') b = static_cast<std::uint8_t>(b - 'A' + 'a');
    bytes.push_back(b);
  }
  bytes.push_back(0xFF);
  return fmt::format("{:016x}.png", siphash13(bytes));
}

std::filesystem::path path_for(const std::filesystem::path& base, std::string_view key) {
  return base / kFolderName / file_name_for(key);
}

std::optional<std::vector<std::uint8_t>> load_at(const std::filesystem::path& base, std::string_view key) {
  auto bytes = fs::read_file(path_for(base, key), kMaxIconBytes);
  if (!bytes) return std::nullopt;
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

void store_at(const std::filesystem::path& base, std::string_view key, std::span<const std::uint8_t> png) {
  std::error_code ec;
  std::filesystem::create_directories(base / kFolderName, ec);
  if (ec) return;
  if (const int err = write_replacing(path_for(base, key), png); err != 0)
    log::debug(kLogTarget, "[IconCache] write failed for {}: {}", key, fs::os_error_text(err));
}

}  // namespace tessmar::infra::icon_cache
