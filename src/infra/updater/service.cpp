/*
 * Queues check and install requests from callers and works them off one at a time on a single
 * worker thread. A check stores the release it found in found_, and a later install takes it from
 * there, so an install without an earlier successful find is answered with an error. mutex_ guards
 * the queue, found_ and installing_; it is released before any callback runs or any download
 * starts.
 */
#include "infra/updater/service.hpp"

#include <fmt/format.h>

#include "core/json/json.hpp"
#include "log/log.hpp"
#include "log/targets.hpp"
#include "threads/named_thread.hpp"

namespace tessmar::infra::updater {
namespace {

using core::json::OrderedJson;

// Missing text becomes a JSON null, so the page finds the `date` and `body` keys in every answer.
OrderedJson optional_text(const std::optional<std::string>& text) {
  return text ? OrderedJson(*text) : OrderedJson(nullptr);
}

}  // namespace

std::string release_json(const Manifest& release, std::string_view current_version) {
  OrderedJson out = {{"version", release.version},
                     {"currentVersion", current_version},
                     {"date", optional_text(release.pub_date)},
                     {"body", optional_text(release.notes)}};
  return out.dump();
}

std::string download_event_json(const DownloadEvent& event) {
  switch (event.kind) {
    case DownloadEvent::Kind::Started: return OrderedJson{{"event", "Started"}, {"contentLength", event.bytes}}.dump();
    case DownloadEvent::Kind::Progress: return OrderedJson{{"event", "Progress"}, {"chunkLength", event.bytes}}.dump();
    case DownloadEvent::Kind::Finished: break;
  }
  return OrderedJson{{"event", "Finished"}}.dump();
}

UpdaterService::UpdaterService(UpdaterOptions options, std::unique_ptr<Fetcher> fetcher, EmitFn emit)
    : fetcher_(std::move(fetcher)), updater_(std::move(options), *fetcher_), emit_(std::move(emit)) {
  // Started in the body, after all members are initialised, because run() uses the mutex, the
  // queue and the updater at once. updater_ is built from *fetcher_, so fetcher_ must also stay
  // declared before it.
  worker_ = threads::start_named("tessmar-update", [this] { run(); });
}

UpdaterService::~UpdaterService() {
  stop();
  worker_.join();
}

void UpdaterService::stop() {
  {
    // stopping_ is atomic because a running download reads it without the lock. It is still set
    // under the lock, or the worker could test its wait condition, miss the change and then sleep
    // through the notification.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
}

bool UpdaterService::handles(std::string_view command) {
  return command == kCheckCommand || command == kDownloadInstallCommand;
}

void UpdaterService::invoke(std::string_view command, DoneFn done) {
  if (command == kCheckCommand) return check(std::move(done));
  if (command == kDownloadInstallCommand) return download_install(std::move(done));
  done(fail(fmt::format("unknown updater command `{}`", command)));
}

void UpdaterService::check(DoneFn done) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      jobs_.push_back({false, std::move(done)});
      wake_.notify_one();
      return;
    }
  }
  // Called with the lock released, so a callback that calls the service again does not deadlock on
  // mutex_.
  done(fail("the updater has stopped"));
}

void UpdaterService::download_install(DoneFn done) {
  std::string refused;
  {
    std::lock_guard lock(mutex_);
    if (stopping_)
      refused = "the updater has stopped";
    else if (installing_)
      refused = "an update is already being installed";
    else {
      // Set when the job is queued, not when it starts, so a second request is refused even while
      // the first still waits behind a check.
      installing_ = true;
      jobs_.push_back({true, std::move(done)});
      wake_.notify_one();
      return;
    }
  }
  done(fail(std::move(refused)));
}

void UpdaterService::run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      // Stopping wins over waiting jobs: they stay in the queue and are answered after the loop.
      if (stopping_) break;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    if (job.install)
      run_download_install(std::move(job.done));
    else
      run_check(std::move(job.done));
  }
  // What still waits is answered, on this thread as every answer is.
  std::deque<Job> left;
  {
    std::lock_guard lock(mutex_);
    // One swap is enough. stopping_ was set under this mutex, and both request methods test it
    // there before they push, so nothing can be added any more.
    left.swap(jobs_);
  }
  for (auto& job : left) job.done(fail("the updater has stopped"));
}

void UpdaterService::run_check(DoneFn done) {
  auto found = updater_.check();
  if (!found) {
    log::warn(log::targets::kUpdater, "update check failed: {}", found.error());
    // A failed check returns before found_ is touched, so a release found earlier can still be
    // installed.
    return done(std::unexpected(found.error()));
  }
  std::string answer = *found ? release_json(**found, updater_.options().current_version) : "null";
  {
    std::lock_guard lock(mutex_);
    // Assigned even when there is no newer release, which clears an older find. The answer is
    // built first because this moves the manifest away.
    found_ = std::move(*found);
  }
  done(std::move(answer));
}

void UpdaterService::run_download_install(DoneFn done) {
  std::optional<Manifest> release;
  {
    std::lock_guard lock(mutex_);
    // A copy, so the lock is not held during the download and found_ is still there for another
    // try after a failure.
    release = found_;
  }
  Result<void> outcome = fail("there is no update to install; check for updates first");
  if (release) {
    outcome = updater_.download_and_install(
        *release, [this](const DownloadEvent& e) { emit_(kProgressEvent, download_event_json(e)); },
        [this] { return stopping_.load(); });
  }
  {
    // Cleared before the answer goes out, so a callback that asks for another installation is not
    // refused as a duplicate.
    std::lock_guard lock(mutex_);
    installing_ = false;
    if (outcome) found_.reset();
  }
  if (!outcome) return done(std::unexpected(outcome.error()));
  done(std::string("null"));
}

}  // namespace tessmar::infra::updater
