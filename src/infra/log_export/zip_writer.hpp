#pragma once
// A thin owner of a libzip archive being written: entries are added from
// files that libzip streams in when the archive is finished. libzip is
// loaded with the first archive (zip_library.hpp).

#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "result.hpp"

namespace tessmar::infra::log_export {

// What every entry of one archive gets.
struct EntryOptions {
  std::uint16_t dos_time = 0;
  std::uint16_t dos_date = 0;
};

// The MS-DOS date and time fields of a moment in UTC (2-second steps);
// 1980-01-01 00:00:00 for a moment those fields cannot hold.
EntryOptions entry_options_at(std::chrono::system_clock::time_point when);

class ZipWriter {
 public:
  // Opens `path` as a new, empty archive (replacing what is there).
  static Result<ZipWriter> create(const std::filesystem::path& path);

  ZipWriter(ZipWriter&&) noexcept = default;
  ZipWriter& operator=(ZipWriter&&) noexcept = default;
  ~ZipWriter();  // discards an archive that was not finished

  // Adds an entry `name` whose data libzip reads from `file` when finishing;
  // the writer owns `file` from here on. The error is libzip's text.
  Result<void> add_file(const std::string& name, std::FILE* file, const EntryOptions& options);

  // Writes the central directory and closes the archive. An archive without
  // entries is written as the bare end record (libzip writes no file then).
  Result<void> finish();

 private:
  struct Close {
    void operator()(zip_t* z) const;
  };
  ZipWriter(zip_t* z, std::filesystem::path path) : zip_(z), path_(std::move(path)) {}
  std::unique_ptr<zip_t, Close> zip_;
  std::filesystem::path path_;
};

}  // namespace tessmar::infra::log_export
