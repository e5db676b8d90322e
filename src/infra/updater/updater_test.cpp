/*
 * Runs the updater against replies held in a fetcher and a program file in a temporary folder. A
 * test passes serve() a version, a body, an announced size and a signature, then calls check() and
 * hands the release to download_and_install(). The outcome is read from the returned result, the
 * recorded events and the bytes of the program file.
 */
#include "infra/updater/updater.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "support/map_fetcher.hpp"
#include "support/temp_dir.hpp"
#include "support/update_test_key.hpp"

namespace tessmar::infra::updater {
namespace {

using testing::MapFetcher;
using testing::TempDir;

// Doubled braces are how fmt prints a single one. `size` is what the manifest announces and may
// differ from the length of the served body.
std::string manifest(std::string_view version, std::size_t size, std::string_view signature) {
  return fmt::format(R"({{"version": "{}", "notes": "Notes", "platforms": {{"{}": {{"url": "{}", "size": {},
    "signature": "{}"}}}}}})",
                     version, testing::kUpdateTestPlatform, testing::kUpdateTestFileUrl, size, signature);
}

// Binds the bytes to the version and the test platform, the same pair the updater verifies
// against.
std::string sign(std::string_view version, std::string_view file) {
  return sign_update(testing::kUpdateTestSecretKey, {version, testing::kUpdateTestPlatform}, file).value();
}

struct Fixture : ::testing::Test {
  TempDir dir;
  MapFetcher fetcher;
  // Members are initialised in order of declaration, so `dir` must stand above `program`, which
  // writes into it.
  std::filesystem::path program = dir.write("tessmar", "old program");
  std::string file = std::string(1000, 'n');
  std::vector<std::string> events;

  UpdaterOptions options(std::string current = "1.0.1") {
    UpdaterOptions o;
    o.endpoint = std::string(testing::kUpdateTestManifestUrl);
    o.public_key = parse_public_key(testing::kUpdateTestPublicKey).value();
    o.current_version = std::move(current);
    o.platform = std::string(testing::kUpdateTestPlatform);
    o.program = program;
    return o;
  }
  ProgressFn record() {
    return [this](const DownloadEvent& e) {
      const char* names[] = {"Started", "Progress", "Finished"};
      events.push_back(fmt::format("{} {}", names[static_cast<int>(e.kind)], e.bytes));
    };
  }
  // Puts the manifest and the file under the two addresses the updater asks for. A later call
  // replaces both, which lets a loop reuse one fetcher.
  void serve(std::string_view version, std::string_view body, std::size_t announced, std::string_view signature) {
    fetcher.bodies[std::string(testing::kUpdateTestManifestUrl)] = manifest(version, announced, signature);
    fetcher.bodies[std::string(testing::kUpdateTestFileUrl)] = std::string(body);
  }
};

using UpdaterFlow = Fixture;

TEST_F(UpdaterFlow, CheckFindsANewerRelease) {
  struct Case {
    const char* current;
    const char* offered;
    bool found;
  };
  // Equal and older offers are no update; 1.2.0 is newer than its own rc.1, and not the other way
  // round.
  const Case cases[] = {{"1.0.1", "1.2.0", true},
                        {"1.2.0", "1.2.0", false},
                        {"1.3.0", "1.2.0", false},
                        {"1.2.0-rc.1", "1.2.0", true},
                        {"1.2.0", "1.2.0-rc.1", false}};
  for (const auto& c : cases) {
    // check() does not verify signatures, so "s" is enough here.
    serve(c.offered, file, file.size(), "s");
    Updater updater(options(c.current), fetcher);
    auto found = updater.check();
    ASSERT_TRUE(found.has_value()) << found.error();
    EXPECT_EQ(found->has_value(), c.found) << c.current << " -> " << c.offered;
  }
}

TEST_F(UpdaterFlow, CheckFailuresAreErrors) {
  Updater updater(options(), fetcher);
  auto missing = updater.check();
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "cannot fetch the update manifest: 404 Not Found");
  fetcher.bodies[std::string(testing::kUpdateTestManifestUrl)] = "{}";
  EXPECT_EQ(updater.check().error(), "update manifest: missing `version`");
  // The manifest served is still "{}", yet the error names the program's own version, because that
  // is parsed before the fetch.
  Updater unversioned(options("dev"), fetcher);
  EXPECT_EQ(unversioned.check().error(), "this program's version: invalid version `dev`");
}

TEST_F(UpdaterFlow, AReleaseWithoutThisPlatformIsNoUpdate) {
  // The offered version is far newer, so only the missing platform entry can lead to the empty
  // answer.
  fetcher.bodies[std::string(testing::kUpdateTestManifestUrl)] =
      R"({"version": "9.0.0", "platforms": {"linux-other": {"url": "https://h/x", "size": 1, "signature": "s"}}})";
  Updater updater(options(), fetcher);
  auto found = updater.check();
  ASSERT_TRUE(found.has_value());
  EXPECT_FALSE(found->has_value());
}

TEST_F(UpdaterFlow, InstallsAVerifiedDownloadWithProgress) {
  serve("1.2.0", file, file.size(), sign("1.2.0", file));
  Updater updater(options(), fetcher);
  auto release = updater.check().value();
  ASSERT_TRUE(release.has_value());
  auto ok = updater.download_and_install(*release, record());
  ASSERT_TRUE(ok.has_value()) << ok.error();
  EXPECT_EQ(TempDir::read(program), file);
  // 1,000 bytes are below one progress step: one Progress for all of them.
  EXPECT_EQ(events, (std::vector<std::string>{"Started 1000", "Progress 1000", "Finished 0"}));
}

TEST_F(UpdaterFlow, ProgressComesInStepsOfAHundredth) {
  file = std::string(10'000'000, 'b');
  // When the pieces arrive 16,384 bytes at a time, six make 98,304, below the step of 100,000, so
  // the seventh triggers a report of 114,688.
  fetcher.chunk = 16 * 1024;
  serve("1.2.0", file, file.size(), sign("1.2.0", file));
  Updater updater(options(), fetcher);
  auto release = updater.check().value();
  ASSERT_TRUE(updater.download_and_install(*release, record()).has_value());
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), "Started 10000000");
  EXPECT_EQ(events.back(), "Finished 0");
  std::uint64_t sum = 0;
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    auto bytes = std::stoull(events[i].substr(events[i].find(' ') + 1));
    // The last Progress carries the rest and may be smaller than a step.
    if (i + 2 < events.size()) {
      EXPECT_GE(bytes, 100'000u);
    }
    sum += bytes;
  }
  EXPECT_EQ(sum, file.size());
  // Full steps of at least 100,000 bytes and a rest make at most 100 Progress events, so with
  // Started and Finished 102 events stay within the bound.
  EXPECT_LE(events.size(), 103u);
}

TEST_F(UpdaterFlow, RefusedDownloadsLeaveTheProgramAlone) {
  const std::string good_signature = sign("1.2.0", file);
  struct Case {
    const char* what;
    std::string body;
    std::size_t announced;
    std::string signature;
    std::string error;
  };
  // The fetch is limited to 1,001 bytes: a body of 1,001 arrives and fails the size comparison,
  // while 2,000 bytes are refused by the fetcher. The size cases carry the signature of the right
  // file, and their errors show that the size is compared before the signature.
  const Case cases[] = {
      {"a bad signature", file, file.size(), sign("1.2.0", std::string(1000, 'x')),
       "the update's signature does not match"},
      {"a signature of another version", file, file.size(), sign("1.1.9", file),
       "the update's signature does not match"},
      {"a signature that is no signature", file, file.size(), "AAAA",
       "the update's signature is not 64 bytes of Base64"},
      {"a short download", file.substr(0, 999), file.size(), good_signature,
       "the download has 999 bytes where the manifest announced 1000"},
      {"a byte longer", file + "x", file.size(), good_signature,
       "the download has 1001 bytes where the manifest announced 1000"},
      {"a much longer download", file + file, file.size(), good_signature,
       "the download failed: the reply is longer than allowed"},
  };
  for (const auto& c : cases) {
    serve("1.2.0", c.body, c.announced, c.signature);
    Updater updater(options(), fetcher);
    auto release = updater.check().value();
    ASSERT_TRUE(release.has_value());
    auto ok = updater.download_and_install(*release, record());
    ASSERT_FALSE(ok.has_value()) << c.what;
    EXPECT_EQ(ok.error(), c.error) << c.what;
    EXPECT_EQ(TempDir::read(program), "old program") << c.what;
    // A refused update must not leave a temporary file next to the program either.
    EXPECT_FALSE(std::filesystem::exists(dir / "tessmar.tmp")) << c.what;
  }
}

TEST_F(UpdaterFlow, AStoppedDownloadInstallsNothing) {
  serve("1.2.0", file, file.size(), sign("1.2.0", file));
  Updater updater(options(), fetcher);
  auto release = updater.check().value();
  // Size and signature are right here, so the stop alone prevents the installation.
  auto ok = updater.download_and_install(*release, record(), [] { return true; });
  ASSERT_FALSE(ok.has_value());
  EXPECT_EQ(ok.error(), "the download was stopped");
  EXPECT_EQ(TempDir::read(program), "old program");
}

}  // namespace
}  // namespace tessmar::infra::updater
