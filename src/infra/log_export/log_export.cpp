/*
 * Packs the log files of one folder into a ZIP archive placed in the same folder. export_logs_in
 * makes the folder, creates the archive file, lists the logs, hands them one by one to a ZipWriter
 * and finishes it; the other two exported functions wrap it with the configured folder and a text
 * answer. Errors travel up as text that names the failed step. The archive is closed even when
 * listing or adding fails, so finish has to run before the error is returned.
 */
#include "infra/log_export/log_export.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

#include "infra/fs/os_error.hpp"
#include "infra/fs/quoted_path.hpp"
#include "infra/log_export/zip_writer.hpp"
#include "infra/panic/panic_log.hpp"
#include "log/log.hpp"
#include "log/targets.hpp"

namespace tessmar::infra::log_export {
namespace {

// "logs_20260131_235959.zip" in local time.
std::string archive_name(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  ::localtime_r(&t, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions; zero padding keeps the
  // fields at a fixed width.
  return fmt::format("logs_{:04}{:02}{:02}_{:02}{:02}{:02}.zip", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour, local.tm_min, local.tm_sec);
}

// Creates (or empties) the archive file, so that a folder we cannot write
// to fails here with the system's text.
Result<void> create_archive_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(fs::os_error_text(errno));
  ::close(fd);
  return {};
}

bool is_selected(const std::filesystem::path& path) {
  const auto name = path.filename();
  // Case counts and just the last extension is looked at: "x.LOG" and "x.log.1" are left out, and
  // so is the ".zip" being written.
  if (name != panic::kFileName && name.extension() != ".log") return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);  // links followed
}

// The selected files of `dir`, in byte order of their names.
Result<std::vector<std::filesystem::path>> list_logs(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return fail(fs::os_error_text(ec.value()));
  std::vector<std::filesystem::path> found;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    if (is_selected(it->path())) found.push_back(it->path());
  }
  // Plain byte comparison, independent of the language settings: "B.log" comes before "a.log".
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.filename().native() < b.filename().native(); });
  return found;
}

// Streams each file into the archive; the first failure ends the export.
Result<void> add_entries(ZipWriter& zip, const std::vector<std::filesystem::path>& files, const EntryOptions& options) {
  for (const auto& path : files) {
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr) {
      return fail(fmt::format("failed to read {}: {}", fs::display_text(path), fs::os_error_text(errno)));
    }
    // The writer takes over the open file here, on failure too, so nothing below closes it.
    auto added = zip.add_file(fs::display_text(path.filename()), file, options);
    if (!added) return fail("zip start_file failed: " + added.error());
  }
  return {};
}

}  // namespace

Result<std::filesystem::path> export_logs_in(const std::filesystem::path& dir, const Clock& now) {
  // The folder exists once the program has started; made again when it was removed since.
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  struct stat st {};
  // The folder's state decides, not ec, which merely supplies the reason for the message.
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return fail("log dir does not exist: " + fs::display_text(dir) +
                (ec ? " (" + fs::os_error_text(ec.value()) + ")" : std::string()));
  const auto archive = dir / archive_name(now());
  if (auto created = create_archive_file(archive); !created) return fail("failed to create zip: " + created.error());
  auto zip = ZipWriter::create(archive);
  if (!zip) return fail("failed to create zip: " + zip.error());
  const EntryOptions options = entry_options_at(now());
  auto files = list_logs(dir);
  if (!files) {
    (void)zip->finish();
    return fail("failed to read log dir: " + files.error());
  }
  auto added = add_entries(*zip, *files, options);
  // Run before added is checked, so the entries accepted so far still reach the archive; an adding
  // error takes precedence over a finishing one.
  auto finished = zip->finish();
  if (!added) return fail(added.error());
  if (!finished) return fail("zip finish failed: " + finished.error());
  log::info(log::targets::kLogExport, "[LogExport] exported logs to {}", fs::quoted_form(archive));
  return archive;
}

Result<std::filesystem::path> export_logs(const paths::Env& env) { return export_logs_in(paths::log_dir(env)); }

Result<std::string> export_logs_command(const paths::Env& env) {
  auto archive = export_logs(env);
  if (!archive) return fail(archive.error());
  return fs::display_text(*archive);
}

}  // namespace tessmar::infra::log_export
