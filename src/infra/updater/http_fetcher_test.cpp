// The updater against a download host on the loopback interface, through the
// program's HTTP client.
#include "infra/updater/http_fetcher.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <future>
#include <nlohmann/json.hpp>

#include "infra/updater/service.hpp"
#include "support/loopback_http_server.hpp"
#include "support/temp_dir.hpp"
#include "support/update_test_key.hpp"

namespace tessmar::infra::updater {
namespace {

using testing::CannedReply;
using testing::LoopbackHttpServer;
using testing::ReceivedRequest;
using testing::TempDir;

// What the host offers. Tests change these fields to get another version, file or signature.
struct Release {
  std::string version = "1.2.0";
  std::string file = std::string(300'000, 'p');
  std::string signature;  // empty: signed with the test key
};

// A download host serving one release at "/tessmar-latest.json" and "/file".
struct Host {
  LoopbackHttpServer server;
  Release release;

  Host() {
    // The handler reads `release` at each request, so a change made after construction still shows
    // in the next answer. It holds `this`, so a Host must stay where it was built.
    server.set_handler([this](const ReceivedRequest& r) -> CannedReply {
      if (r.target == "/tessmar-latest.json") return {200, manifest()};
      if (r.target == "/file") return {200, release.file};
      return {404, "not here"};
    });
  }
  // Built anew for each request from the current release: size and default signature follow the
  // version and file, so changing only the version still gives a consistent manifest.
  std::string manifest() const {
    const std::string signature =
        release.signature.empty()
            ? sign_update(testing::kUpdateTestSecretKey, {release.version, testing::kUpdateTestPlatform}, release.file)
                  .value()
            : release.signature;
    // Doubled braces are fmt's way to write a single one; the lone {} take the values in order.
    return fmt::format(R"({{"version": "{}", "notes": "Notes", "platforms": {{"{}": {{"url": "{}/file", "size": {},
      "signature": "{}"}}}}}})",
                       release.version, testing::kUpdateTestPlatform, server.base_url(), release.file.size(),
                       signature);
  }
};

struct LoopbackUpdate : ::testing::Test {
  Host host;
  TempDir dir;
  std::filesystem::path program = dir.write("tessmar", "old program");
  std::mutex mutex;
  std::vector<std::string> events;

  std::unique_ptr<UpdaterService> service() {
    UpdaterOptions o;
    o.endpoint = host.server.base_url() + "/tessmar-latest.json";
    o.public_key = parse_public_key(testing::kUpdateTestPublicKey).value();
    o.current_version = "1.0.1";
    o.platform = std::string(testing::kUpdateTestPlatform);
    o.program = program;
    auto fetcher = HttpFetcher::create("1.0.1");
    EXPECT_TRUE(fetcher.has_value());
    return std::make_unique<UpdaterService>(std::move(o), std::make_unique<HttpFetcher>(std::move(*fetcher)),
                                            [this](std::string_view event, std::string_view payload) {
                                              // Guards `events` in case the service reports from
                                              // another thread than the test's.
                                              std::lock_guard lock(mutex);
                                              events.push_back(fmt::format("{} {}", event, payload));
                                            });
  }
};

// Makes the callback-style invoke wait for its answer. The callback refers to the local promise,
// which stays alive because get() blocks until the value is set. The service must answer exactly
// once: without an answer the test hangs, and a second set_value would throw.
Result<std::string> run_command(UpdaterService& service, std::string_view command) {
  std::promise<Result<std::string>> answered;
  auto answer = answered.get_future();
  service.invoke(command, [&](Result<std::string> r) { answered.set_value(std::move(r)); });
  return answer.get();
}

TEST_F(LoopbackUpdate, FindsDownloadsAndInstallsAnUpdate) {
  auto updater = service();
  auto found = run_command(*updater, kCheckCommand);
  ASSERT_TRUE(found.has_value()) << found.error();
  EXPECT_EQ(*found, R"({"version":"1.2.0","currentVersion":"1.0.1","date":null,"body":"Notes"})");
  auto installed = run_command(*updater, kDownloadInstallCommand);
  ASSERT_TRUE(installed.has_value()) << installed.error();
  EXPECT_EQ(TempDir::read(program), host.release.file);
  // Started with the size, Progress steps that add up to it, Finished.
  ASSERT_GE(events.size(), 3u);
  // Each entry is the event name, a space and the JSON payload, as the service's callback above
  // joins them.
  EXPECT_EQ(events.front(), R"(host:updater-progress {"event":"Started","contentLength":300000})");
  EXPECT_EQ(events.back(), R"(host:updater-progress {"event":"Finished"})");
  std::uint64_t sum = 0;
  // Leaves out the first and last entries, Started and Finished.
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    // The event name has no space, so everything after the first one is the payload.
    auto payload = nlohmann::json::parse(events[i].substr(events[i].find(' ') + 1));
    EXPECT_EQ(payload["event"], "Progress");
    // Each chunkLength is the size of one step and not a running total, so the steps must add up
    // to the 300000 announced.
    sum += payload["chunkLength"].get<std::uint64_t>();
  }
  EXPECT_EQ(sum, 300'000u);
  auto requests = host.server.requests();
  // One request for the manifest and one for the file: installing uses what the check found and
  // does not fetch the manifest again.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].header("User-Agent"), "tessmar/1.0.1");
}

TEST_F(LoopbackUpdate, NoNewerReleaseIsNoUpdate) {
  // The same version as the running one, so the check answers JSON null and asks the host for
  // nothing more.
  host.release.version = "1.0.1";
  auto updater = service();
  auto found = run_command(*updater, kCheckCommand);
  ASSERT_TRUE(found.has_value()) << found.error();
  EXPECT_EQ(*found, "null");
  EXPECT_EQ(host.server.requests().size(), 1u);
}

TEST_F(LoopbackUpdate, ABadSignatureIsRefused) {
  // A well-formed signature for the same version and platform and for a file of the same length,
  // but with other contents. The size therefore agrees, and only the signature can give the file
  // away.
  host.release.signature =
      sign_update(testing::kUpdateTestSecretKey, {"1.2.0", testing::kUpdateTestPlatform}, std::string(300'000, 'q'))
          .value();
  auto updater = service();
  ASSERT_TRUE(run_command(*updater, kCheckCommand).has_value());
  auto installed = run_command(*updater, kDownloadInstallCommand);
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error(), "the update's signature does not match");
  EXPECT_EQ(TempDir::read(program), "old program");
}

TEST_F(LoopbackUpdate, ASizeOtherThanAnnouncedIsRefused) {
  auto updater = service();
  ASSERT_TRUE(run_command(*updater, kCheckCommand).has_value());
  // The host now serves a different file under the announced size.
  const std::string announced = host.release.file;
  // Against the announced 300000 bytes these are 1000, 300001 and 600000: too short, one byte too
  // long and twice as long.
  for (std::string body : {announced.substr(0, 1000), announced + "x", announced + announced}) {
    // The body is captured by value because the server keeps the handler beyond this round of the
    // loop.
    host.server.set_handler([body](const ReceivedRequest&) -> CannedReply { return {200, body}; });
    auto installed = run_command(*updater, kDownloadInstallCommand);
    ASSERT_FALSE(installed.has_value()) << body.size();
    EXPECT_EQ(TempDir::read(program), "old program");
  }
}

TEST_F(LoopbackUpdate, HostFailuresAreErrors) {
  // Every path answers 503, so the very first fetch, the manifest's, fails.
  host.server.set_handler([](const ReceivedRequest&) -> CannedReply { return {503, "busy"}; });
  auto updater = service();
  auto found = run_command(*updater, kCheckCommand);
  ASSERT_FALSE(found.has_value());
  // The text after the first colon comes from HttpFetcher: address, status and reason. The body
  // "busy" is not part of it.
  EXPECT_EQ(found.error(), "cannot fetch the update manifest: " + host.server.base_url() +
                               "/tessmar-latest.json answered 503 Service Unavailable");
}

}  // namespace
}  // namespace tessmar::infra::updater
