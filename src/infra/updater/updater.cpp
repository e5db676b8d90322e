/*
 * Finds a newer release and puts it in place of the program file. The caller hands the answer of
 * check() to download_and_install(), which goes through the private download() to the signature
 * check and then the installation. Both public calls use the one Fetcher, held by reference, so it
 * must outlive the Updater. A failed step comes back as an error result, and the steps after it do
 * not run.
 */
#include "infra/updater/updater.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "infra/updater/install.hpp"
#include "log/log.hpp"
#include "log/targets.hpp"

namespace tessmar::infra::updater {

Updater::Updater(UpdaterOptions options, Fetcher& fetcher) : options_(std::move(options)), fetcher_(fetcher) {}

Result<std::optional<Manifest>> Updater::check() {
  // Parsed before the fetch, so an unreadable own version fails without a request.
  auto current = parse_version(options_.current_version);
  if (!current) return fail(fmt::format("this program's version: {}", current.error()));
  auto text = fetcher_.get(options_.endpoint, kMaxManifestBytes, [](std::uint64_t) { return true; });
  if (!text) return fail(fmt::format("cannot fetch the update manifest: {}", text.error()));
  auto manifest = parse_manifest(*text, options_.platform);
  if (!manifest) return std::unexpected(manifest.error());
  if (compare_versions(manifest->parsed, *current) <= 0) {
    log::info(log::targets::kUpdater, "no update: the newest release is {}, this is {}", manifest->version,
              options_.current_version);
    return std::optional<Manifest>();
  }
  if (!manifest->file) {
    log::info(log::targets::kUpdater, "release {} has no file for {}", manifest->version, options_.platform);
    return std::optional<Manifest>();
  }
  log::info(log::targets::kUpdater, "update found: {} (this is {})", manifest->version, options_.current_version);
  return std::optional<Manifest>(std::move(*manifest));
}

Result<std::string> Updater::download(const UpdateFile& file, const ProgressFn& progress, const StopFn& stop) {
  progress({DownloadEvent::Kind::Started, file.size});
  // 10,000,000 bytes give steps of 100,000; 1,000 bytes give 65,536, so such a file is reported in
  // one piece at the end.
  const std::uint64_t step = std::max(kMinProgressStep, file.size / 100);
  std::uint64_t reported = 0;
  bool stopped = false;
  // One byte more than announced is asked for, so a longer file shows as one.
  auto body = fetcher_.get(file.url, static_cast<std::size_t>(file.size) + 1, [&](std::uint64_t received) {
    if (stop && stop()) {
      stopped = true;
      return false;
    }
    // `received` counts from the start of the file, so the event carries the difference to what
    // was already reported.
    if (received >= reported + step) {
      progress({DownloadEvent::Kind::Progress, received - reported});
      reported = received;
    }
    return true;
  });
  // Tested before the fetcher's result, so a stop is named as such and not as a failed download.
  if (stopped) return fail("the download was stopped");
  if (!body) return fail(fmt::format("the download failed: {}", body.error()));
  // The rest goes out before the size comparison, so a file of the wrong size may show Progress
  // but never Finished.
  if (body->size() > reported) progress({DownloadEvent::Kind::Progress, body->size() - reported});
  if (body->size() != file.size)
    return fail(fmt::format("the download has {} bytes where the manifest announced {}", body->size(), file.size));
  progress({DownloadEvent::Kind::Finished, 0});
  return body;
}

Result<void> Updater::download_and_install(const Manifest& release, const ProgressFn& progress, const StopFn& stop) {
  if (!release.file) return fail(fmt::format("release {} has no file for {}", release.version, options_.platform));
  auto body = download(*release.file, progress, stop);
  if (!body) return std::unexpected(body.error());
  // The version and platform are verified along with the bytes, so a file signed for another
  // release is refused. This must come before install_program(), which replaces the program file.
  if (auto ok =
          verify_update(options_.public_key, {release.version, options_.platform}, *body, release.file->signature);
      !ok) {
    log::error(log::targets::kUpdater, "update {} refused: {}", release.version, ok.error());
    return ok;
  }
  if (auto installed = install_program(options_.program, *body); !installed) {
    log::error(log::targets::kUpdater, "update {} not installed: {}", release.version, installed.error());
    return installed;
  }
  log::info(log::targets::kUpdater, "update {} installed into {}", release.version, options_.program.string());
  return {};
}

}  // namespace tessmar::infra::updater
