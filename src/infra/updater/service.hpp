#pragma once
// The updater as the settings page drives it: two bridge commands and one
// event. The work runs on the service's own thread, one request at a time;
// answers and progress events are handed over from that thread.
//
//   "host:updater_check"             {} -> null, or {version, currentVersion, date, body}
//   "host:updater_download_install"  {} -> null once installed; the release is the one
//                                       the last check found
//   "host:updater-progress"          {event: "Started", contentLength} |
//                                    {event: "Progress", chunkLength} | {event: "Finished"}

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "infra/updater/fetcher.hpp"
#include "infra/updater/updater.hpp"
#include "result.hpp"

namespace tessmar::infra::updater {

inline constexpr std::string_view kCheckCommand = "host:updater_check";
inline constexpr std::string_view kDownloadInstallCommand = "host:updater_download_install";
inline constexpr std::string_view kProgressEvent = "host:updater-progress";

// The page's form of a found release.
std::string release_json(const Manifest& release, std::string_view current_version);
// The page's form of a download step.
std::string download_event_json(const DownloadEvent& event);

class UpdaterService {
 public:
  // Sends an app event to the page (JSON payload text); called on the service's thread.
  using EmitFn = std::function<void(std::string_view event, std::string_view payload_json)>;
  // Receives a command's answer (JSON text, or the failure text) exactly once,
  // on the service's thread.
  using DoneFn = std::move_only_function<void(Result<std::string>)>;

  UpdaterService(UpdaterOptions options, std::unique_ptr<Fetcher> fetcher, EmitFn emit);
  // stop(), then waits for the service's thread.
  ~UpdaterService();
  UpdaterService(const UpdaterService&) = delete;
  UpdaterService& operator=(const UpdaterService&) = delete;

  // Whether `command` is one of the service's bridge commands.
  static bool handles(std::string_view command);
  // Runs one of them; another name is answered with an error.
  void invoke(std::string_view command, DoneFn done);

  void check(DoneFn done);
  void download_install(DoneFn done);

  // Stops a running download (the program file stays as it was); what still
  // waits and every later request is answered with an error. Does not wait.
  void stop();

 private:
  struct Job {
    bool install;  // a download and installation; else a check
    DoneFn done;
  };
  void run();
  void run_check(DoneFn done);
  void run_download_install(DoneFn done);

  std::unique_ptr<Fetcher> fetcher_;
  Updater updater_;
  EmitFn emit_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::atomic<bool> stopping_ = false;
  bool installing_ = false;        // a download is queued or running
  std::optional<Manifest> found_;  // what the last check found
  std::thread worker_;
};

}  // namespace tessmar::infra::updater
