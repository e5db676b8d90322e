#pragma once
// The update procedure: check the manifest, download this platform's file with
// progress, verify its signature, and only then replace the program file.
// Blocking; UpdaterService runs it off the main thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "infra/updater/fetcher.hpp"
#include "infra/updater/manifest.hpp"
#include "infra/updater/signature.hpp"
#include "result.hpp"

namespace tessmar::infra::updater {

struct UpdaterOptions {
  std::string endpoint;         // the manifest's address
  PublicKey public_key;         // the key releases are signed with
  std::string current_version;  // the running program's version
  std::string platform{current_platform()};
  std::filesystem::path program;  // the file an update replaces
};

// One step of a download, as the settings page follows it.
struct DownloadEvent {
  enum class Kind { Started, Progress, Finished };
  Kind kind;
  std::uint64_t bytes = 0;  // Started: the whole size; Progress: the bytes of this step
};

using ProgressFn = std::function<void(const DownloadEvent&)>;
// Asked between pieces of a download; answering true stops it.
using StopFn = std::function<bool()>;

// Progress is reported in steps of at least this many bytes (or a hundredth of
// the file, when that is more), and once more for the rest.
inline constexpr std::uint64_t kMinProgressStep = std::uint64_t{64} * 1024;

class Updater {
 public:
  Updater(UpdaterOptions options, Fetcher& fetcher);

  // Fetches and reads the manifest; answers the release when it is newer than
  // the running program and has a file for this platform, else none.
  Result<std::optional<Manifest>> check();

  // Downloads the file of `release` (which check() answered), reporting
  // Started, Progress and Finished; checks its size and signature; then
  // installs it. Any failure leaves the program file as it was.
  Result<void> download_and_install(const Manifest& release, const ProgressFn& progress, const StopFn& stop = {});

  const UpdaterOptions& options() const { return options_; }

 private:
  Result<std::string> download(const UpdateFile& file, const ProgressFn& progress, const StopFn& stop);

  UpdaterOptions options_;
  Fetcher& fetcher_;
};

}  // namespace tessmar::infra::updater
