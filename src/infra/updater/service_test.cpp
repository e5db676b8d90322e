/*
 * Drives a real UpdaterService, worker thread included, against canned responses and a program
 * file in a temporary directory. The fixture's make() prepares a signed release 1.2.0 for a
 * program at 1.0.1; run() sends a command and blocks until it is answered. Tests that need a
 * request to arrive during a download use a fetcher that halts at a latch, so their order does not
 * depend on timing or sleeps.
 */
#include "infra/updater/service.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <future>
#include <latch>

#include "support/map_fetcher.hpp"
#include "support/temp_dir.hpp"
#include "support/update_test_key.hpp"

namespace tessmar::infra::updater {
namespace {

using testing::MapFetcher;
using testing::TempDir;

// Holds every download until released, so a request can be made while one runs.
class GatedFetcher : public MapFetcher {
 public:
  // The latches work once. A second download through the same fetcher would count `entered` below
  // zero, which std::latch does not permit, so a test gets one gated download per fetcher.
  std::latch entered{1};
  std::latch release{1};
  Result<std::string> get(std::string_view url, std::size_t max_bytes, const ProgressFn& on_progress) override {
    // Only the program file is held back. The manifest passes straight through, so a check can
    // finish before the gate matters.
    if (url == testing::kUpdateTestFileUrl) {
      entered.count_down();
      release.wait();
    }
    return MapFetcher::get(url, max_bytes, on_progress);
  }
};

// add() runs on the service's thread while the test runs on its own, hence the mutex.
struct Events {
  std::mutex mutex;
  std::vector<std::string> lines;
  void add(std::string_view event, std::string_view payload) {
    std::lock_guard lock(mutex);
    lines.push_back(fmt::format("{} {}", event, payload));
  }
};

struct Service : ::testing::Test {
  // `dir` has to stay declared before `program`, whose initialiser writes the old program into it.
  TempDir dir;
  std::filesystem::path program = dir.write("tessmar", "old program");
  std::string file = std::string(1000, 'n');
  Events events;

  std::unique_ptr<UpdaterService> make(std::unique_ptr<MapFetcher> fetcher, std::string_view signature = {}) {
    // An empty `signature` means a valid one is made here. The version and platform signed must
    // equal those written into the manifest below; changing only one of them makes verification
    // fail.
    const std::string sig =
        signature.empty()
            ? sign_update(testing::kUpdateTestSecretKey, {"1.2.0", testing::kUpdateTestPlatform}, file).value()
            : std::string(signature);
    // Doubled braces are literal braces to fmt, while the single pairs take the platform, address,
    // size and signature.
    fetcher->bodies[std::string(testing::kUpdateTestManifestUrl)] = fmt::format(
        R"({{"version": "1.2.0", "notes": "Line one\nline two", "pub_date": "2026-12-01T10:00:00Z",
            "platforms": {{"{}": {{"url": "{}", "size": {}, "signature": "{}"}}}}}})",
        testing::kUpdateTestPlatform, testing::kUpdateTestFileUrl, file.size(), sig);
    fetcher->bodies[std::string(testing::kUpdateTestFileUrl)] = file;
    UpdaterOptions o;
    o.endpoint = std::string(testing::kUpdateTestManifestUrl);
    o.public_key = parse_public_key(testing::kUpdateTestPublicKey).value();
    o.current_version = "1.0.1";
    o.platform = std::string(testing::kUpdateTestPlatform);
    o.program = program;
    // The callback refers to the fixture's `events`. Each test holds the service in a local
    // variable, so its worker is joined before the fixture's members go away.
    return std::make_unique<UpdaterService>(std::move(o), std::move(fetcher),
                                            [this](std::string_view e, std::string_view p) { events.add(e, p); });
  }
};

// Runs a command and waits for its answer.
Result<std::string> run(UpdaterService& service, std::string_view command) {
  std::promise<Result<std::string>> answered;
  auto answer = answered.get_future();
  service.invoke(command, [&](Result<std::string> r) { answered.set_value(std::move(r)); });
  // Blocks until the callback delivers. A command that is never answered therefore shows up as a
  // hanging test, not as a failed check.
  return answer.get();
}

TEST_F(Service, ChecksDownloadsAndInstalls) {
  auto service = make(std::make_unique<MapFetcher>());
  auto found = run(*service, kCheckCommand);
  ASSERT_TRUE(found.has_value()) << found.error();
  EXPECT_EQ(
      *found,
      R"({"version":"1.2.0","currentVersion":"1.0.1","date":"2026-12-01T10:00:00Z","body":"Line one\nline two"})");
  auto installed = run(*service, kDownloadInstallCommand);
  ASSERT_TRUE(installed.has_value()) << installed.error();
  EXPECT_EQ(*installed, "null");
  EXPECT_EQ(TempDir::read(program), file);
  // Read without the mutex, which is fine here: the events were emitted on the worker before it
  // gave the answer that run() waited for. The 1000 bytes of `file` arrive as one piece, so there
  // is one Progress event.
  EXPECT_EQ(events.lines, (std::vector<std::string>{
                              R"(host:updater-progress {"event":"Started","contentLength":1000})",
                              R"(host:updater-progress {"event":"Progress","chunkLength":1000})",
                              R"(host:updater-progress {"event":"Finished"})",
                          }));
  // The installed release is no longer on offer.
  auto again = run(*service, kDownloadInstallCommand);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), "there is no update to install; check for updates first");
}

TEST_F(Service, NoUpdateIsNull) {
  auto fetcher = std::make_unique<MapFetcher>();
  auto* raw = fetcher.get();
  auto service = make(std::move(fetcher));
  // Replaced after make(), which would otherwise overwrite it with release 1.2.0. The worker
  // touches nothing until a command is queued, so this write does not race with it. The version
  // equals the running 1.0.1, so nothing is offered.
  raw->bodies[std::string(testing::kUpdateTestManifestUrl)] = R"({"version": "1.0.1", "platforms": {}})";
  auto found = run(*service, kCheckCommand);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, "null");
  EXPECT_EQ(run(*service, kDownloadInstallCommand).error(), "there is no update to install; check for updates first");
}

TEST_F(Service, ABadSignatureIsRefusedAndInstallsNothing) {
  // A genuine signature by the right key for the right version and platform, but over the 5 bytes
  // "other" instead of the 1000 served. It decodes properly and fails only in the comparison
  // itself.
  const std::string other =
      sign_update(testing::kUpdateTestSecretKey, {"1.2.0", testing::kUpdateTestPlatform}, "other").value();
  auto service = make(std::make_unique<MapFetcher>(), other);
  ASSERT_TRUE(run(*service, kCheckCommand).has_value());
  auto installed = run(*service, kDownloadInstallCommand);
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error(), "the update's signature does not match");
  EXPECT_EQ(TempDir::read(program), "old program");
}

TEST_F(Service, OneInstallationAtATime) {
  auto fetcher = std::make_unique<GatedFetcher>();
  // The service takes ownership of the fetcher, so this plain pointer is valid only as long as the
  // service lives.
  auto* gate = fetcher.get();
  auto service = make(std::move(fetcher));
  ASSERT_TRUE(run(*service, kCheckCommand).has_value());
  std::promise<Result<std::string>> first;
  service->download_install([&](Result<std::string> r) { first.set_value(std::move(r)); });
  gate->entered.wait();
  // The refusal comes from the flag set when the first request was queued, so it does not wait for
  // the worker, which is still held inside get().
  auto second = run(*service, kDownloadInstallCommand);
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), "an update is already being installed");
  // Must come before waiting on `first`; with the gate shut that answer would never arrive.
  gate->release.count_down();
  auto done = first.get_future().get();
  EXPECT_TRUE(done.has_value()) << done.error();
}

TEST_F(Service, StoppingDuringADownloadLeavesTheProgramAndAnswersEveryone) {
  auto fetcher = std::make_unique<GatedFetcher>();
  auto* gate = fetcher.get();
  auto service = make(std::move(fetcher));
  ASSERT_TRUE(run(*service, kCheckCommand).has_value());
  std::promise<Result<std::string>> install, check;
  service->download_install([&](Result<std::string> r) { install.set_value(std::move(r)); });
  gate->entered.wait();
  // Queued behind the held download. The single worker cannot reach it before stop(), so it must
  // be answered from the jobs left over when the loop ends.
  service->check([&](Result<std::string> r) { check.set_value(std::move(r)); });
  service->stop();
  // The stop is seen between pieces of the download once the host lets it go on.
  gate->release.count_down();
  // Destruction joins the worker, so both answers are in and the program file is settled before
  // the checks below. It would hang if the gate had not been opened first.
  service.reset();
  auto installed = install.get_future().get();
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error(), "the download was stopped");
  EXPECT_EQ(check.get_future().get().error(), "the updater has stopped");
  EXPECT_EQ(TempDir::read(program), "old program");
}

TEST_F(Service, OtherCommandsAreNotItsOwn) {
  EXPECT_TRUE(UpdaterService::handles("host:updater_check"));
  EXPECT_TRUE(UpdaterService::handles("host:updater_download_install"));
  // Sharing the `host:` prefix is not enough; the whole name has to match.
  EXPECT_FALSE(UpdaterService::handles("host:restart"));
  auto service = make(std::make_unique<MapFetcher>());
  EXPECT_EQ(run(*service, "host:restart").error(), "unknown updater command `host:restart`");
}

}  // namespace
}  // namespace tessmar::infra::updater
