/*
 * Builds ZIP archives through libzip's function table. create loads the library and opens the
 * archive, add_file registers entries, and finish makes libzip read the files and write the
 * result. Until then the added files stay open, and destroying the writer drops what was added.
 * The writer must not be used after a successful finish, which gives up the handle.
 */
#include "infra/log_export/zip_writer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "infra/fs/os_error.hpp"
#include "infra/log_export/zip_library.hpp"

namespace tessmar::infra::log_export {
namespace {

// libzip's functions; loaded before the first archive is opened.
const Zip& libzip() { return **load_zip(); }

constexpr std::uint32_t kRegularFileMode = 0100644;
constexpr std::uint32_t kDeflateLevel = 6;

// The end-of-central-directory record of an archive with no entries.
Result<void> write_empty_archive(const std::filesystem::path& path) {
  // The other 18 bytes are zero: no entries, no directory bytes, no comment.
  static constexpr char kEndRecord[22] = {'P', 'K', 5, 6};
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(fs::os_error_text(errno));
  const bool whole = ::write(fd, kEndRecord, sizeof kEndRecord) == static_cast<ssize_t>(sizeof kEndRecord);
  // Saved before close, which can change errno.
  const int write_errno = errno;
  ::close(fd);
  if (!whole) return fail(fs::os_error_text(write_errno));
  return {};
}

}  // namespace

EntryOptions entry_options_at(std::chrono::system_clock::time_point when) {
  // floor rounds down before 1970 too, where truncation would give the following day and a
  // negative time of day.
  const auto days = std::chrono::floor<std::chrono::days>(when);
  const std::chrono::year_month_day ymd{days};
  const std::chrono::hh_mm_ss hms{std::chrono::floor<std::chrono::seconds>(when - days)};
  const int year = static_cast<int>(ymd.year());
  if (year < 1980 || year > 2107) return {0, (1 << 5) | 1};
  EntryOptions o;
  o.dos_time = static_cast<std::uint16_t>((hms.hours().count() << 11) | (hms.minutes().count() << 5) |
                                          (hms.seconds().count() / 2));
  o.dos_date = static_cast<std::uint16_t>(((year - 1980) << 9) | (static_cast<unsigned>(ymd.month()) << 5) |
                                          static_cast<unsigned>(ymd.day()));
  return o;
}

void ZipWriter::Close::operator()(zip_t* z) const { libzip().zip_discard(z); }

ZipWriter::~ZipWriter() = default;

Result<ZipWriter> ZipWriter::create(const std::filesystem::path& path) {
  // Has to come first: libzip() dereferences the load result without checking it.
  if (auto loaded = load_zip(); !loaded) return std::unexpected(loaded.error());
  int code = 0;
  zip_t* z = libzip().zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (z == nullptr) {
    zip_error_t error;
    libzip().zip_error_init_with_code(&error, code);
    // Copied into a string before zip_error_fini releases the error's memory.
    std::string text = libzip().zip_error_strerror(&error);
    libzip().zip_error_fini(&error);
    return fail(text);
  }
  return ZipWriter(z, path);
}

Result<void> ZipWriter::add_file(const std::string& name, std::FILE* file, const EntryOptions& options) {
  // From offset 0 to the end of the file. Once the source exists, it closes the file when it is
  // freed.
  zip_source_t* source = libzip().zip_source_filep(zip_.get(), file, 0, -1);
  if (source == nullptr) {
    std::fclose(file);
    return fail(libzip().zip_strerror(zip_.get()));
  }
  const zip_int64_t index = libzip().zip_file_add(zip_.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8);
  // The archive takes the source over only on success, so it is freed here on failure.
  if (index < 0) {
    libzip().zip_source_free(source);
    return fail(libzip().zip_strerror(zip_.get()));
  }
  const auto i = static_cast<zip_uint64_t>(index);
  if (libzip().zip_set_file_compression(zip_.get(), i, ZIP_CM_DEFLATE, kDeflateLevel) != 0 ||
      libzip().zip_file_set_dostime(zip_.get(), i, options.dos_time, options.dos_date, 0) != 0 ||
      libzip().zip_file_set_external_attributes(zip_.get(), i, 0, ZIP_OPSYS_UNIX, kRegularFileMode << 16) != 0) {
    // Text first, as deleting the half-configured entry may replace the archive's error.
    std::string text = libzip().zip_strerror(zip_.get());
    libzip().zip_delete(zip_.get(), i);
    return fail(text);
  }
  return {};
}

Result<void> ZipWriter::finish() {
  if (libzip().zip_get_num_entries(zip_.get(), 0) == 0) {
    zip_.reset();
    return write_empty_archive(path_);
  }
  // zip_close frees the handle only on success; it is then released so that Close does not discard
  // it again, while after a failure it stays owned.
  if (libzip().zip_close(zip_.get()) != 0) return fail(libzip().zip_strerror(zip_.get()));
  (void)zip_.release();
  return {};
}

}  // namespace tessmar::infra::log_export
