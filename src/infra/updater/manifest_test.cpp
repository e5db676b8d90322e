/*
 * Pins down how manifest text becomes a Manifest, with short JSON literals fed to parse_manifest
 * and no network or files. One test reads a full release, one leaves the optional parts out, and
 * one runs a table in which each text has its own fault and the exact error it must give. The
 * address rule is also tested by itself through is_allowed_url, since the parser case covers just
 * one refused address.
 */
#include "infra/updater/manifest.hpp"

#include <gtest/gtest.h>

#include "support/update_test_key.hpp"

namespace tessmar::infra::updater {
namespace {

TEST(UpdateManifest, ReadsTheReleaseAndThisPlatformsFile) {
  // Both entries are well formed but differ in url, size and signature, so picking the wrong
  // platform, or simply the first entry, fails the checks below. Inside the raw string \n is still
  // a JSON escape; the parser has to turn it into the real line break that the notes are compared
  // with.
  auto m = parse_manifest(R"({"version": "1.2.0", "notes": "Faster\nfixes", "pub_date": "2026-12-01T10:00:00Z",
    "platforms": {"linux-aarch64": {"url": "https://h/a", "size": 9, "signature": "s2"},
                  "linux-x86_64": {"url": "https://h/x", "size": 12345, "signature": "s1"}}})",
                          testing::kUpdateTestPlatform);
  ASSERT_TRUE(m.has_value()) << m.error();
  EXPECT_EQ(m->version, "1.2.0");
  EXPECT_EQ(m->notes, "Faster\nfixes");
  EXPECT_EQ(m->pub_date, "2026-12-01T10:00:00Z");
  ASSERT_TRUE(m->file.has_value());
  EXPECT_EQ(m->file->url, "https://h/x");
  EXPECT_EQ(m->file->size, 12345u);
  EXPECT_EQ(m->file->signature, "s1");
}

TEST(UpdateManifest, OptionalPartsMayBeMissing) {
  // An explicit null for `notes` must read the same as the absent `pub_date`. An empty `platforms`
  // object is valid too: the release then exists but has no file for this platform, which is not
  // an error.
  auto m = parse_manifest(R"({"version": "1.2.0", "notes": null, "platforms": {}})", testing::kUpdateTestPlatform);
  ASSERT_TRUE(m.has_value()) << m.error();
  EXPECT_FALSE(m->notes.has_value());
  EXPECT_FALSE(m->pub_date.has_value());
  EXPECT_FALSE(m->file.has_value());
}

TEST(UpdateManifest, FaultsAreNamed) {
  // Just the platform entry, without the braces around it; the check after the loop wraps it into
  // a whole manifest.
  const std::string file = R"("linux-x86_64": {"url": "https://h/x", "size": 5, "signature": "s"})";
  struct Case {
    std::string text;
    std::string error;
  };
  // Errors are compared word for word, so rewording a message in the parser means changing it here
  // as well. The upper size bound is 512 * 1048576 = 536870912, which makes 536870913 the first
  // size refused. The last text is 1048577 spaces: it must be reported as too large, not as bad
  // JSON, so the length has to be tested before the text is parsed.
  const Case cases[] = {
      {"[]", "update manifest: not a JSON object"},
      {R"({"platforms": {}})", "update manifest: missing `version`"},
      {R"({"version": 2, "platforms": {}})", "update manifest: `version` is not a string"},
      {R"({"version": "1.2", "platforms": {}})", "update manifest: invalid version `1.2`"},
      {R"({"version": "1.2.0"})", "update manifest: missing `platforms`"},
      {R"({"version": "1.2.0", "platforms": []})", "update manifest: `platforms` is not an object"},
      {R"({"version": "1.2.0", "notes": 3, "platforms": {}})", "update manifest: `notes` is not a string"},
      {R"({"version": "1.2.0", "platforms": {"linux-x86_64": "x"}})",
       "update manifest: the entry of `linux-x86_64` is not an object"},
      {R"({"version": "1.2.0", "platforms": {"linux-x86_64": {"size": 5, "signature": "s"}}})",
       "update manifest: missing `url` of `linux-x86_64`"},
      {R"({"version": "1.2.0", "platforms": {"linux-x86_64": {"url": "http://h/x", "size": 5, "signature": "s"}}})",
       "update manifest: the address of `linux-x86_64` is not https"},
      {R"({"version": "1.2.0", "platforms": {"linux-x86_64": {"url": "https://h/x", "size": 5}}})",
       "update manifest: missing `signature` of `linux-x86_64`"},
      {R"({"version": "1.2.0", "platforms": {"linux-x86_64": {"url": "https://h/x", "signature": "s"}}})",
       "update manifest: missing `size` of `linux-x86_64`"},
      {R"({"version": "1.2.0", "platforms": {"linux-x86_64": {"url": "https://h/x", "size": 0, "signature": "s"}}})",
       "update manifest: `size` of `linux-x86_64` is not a number of bytes from 1 to 536870912"},
      {R"({"version": "1.2.0", "platforms": {"linux-x86_64": {"url": "https://h/x", "size": -4, "signature": "s"}}})",
       "update manifest: `size` of `linux-x86_64` is not a number of bytes from 1 to 536870912"},
      {R"({"version": "1.2.0", "platforms": {"linux-x86_64": {"url": "https://h/x", "size": 536870913, "signature": "s"}}})",
       "update manifest: `size` of `linux-x86_64` is not a number of bytes from 1 to 536870912"},
      {R"({"version": "1.2.0", "platforms": {"linux-x86_64": {"url": "https://h/x", "size": 1.5, "signature": "s"}}})",
       "update manifest: `size` of `linux-x86_64` is not a number of bytes from 1 to 536870912"},
      {std::string(kMaxManifestBytes + 1, ' '), "update manifest: larger than 1 MiB"},
  };
  for (const auto& c : cases) {
    auto m = parse_manifest(c.text, testing::kUpdateTestPlatform);
    ASSERT_FALSE(m.has_value()) << c.text;
    EXPECT_EQ(m.error(), c.error) << c.text;
  }
  // The counterpart to the table: the same shape with nothing wrong is accepted, so the cases
  // above fail for their one fault and not for something they share.
  EXPECT_TRUE(
      parse_manifest(R"({"version": "1.2.0", "platforms": {)" + file + "}}", testing::kUpdateTestPlatform).has_value());
  // For text that breaks off in the middle only the prefix is checked, not the rest of the
  // message. The fuzzer expects the same prefix on every error.
  auto broken = parse_manifest("{\"version\":", testing::kUpdateTestPlatform);
  ASSERT_FALSE(broken.has_value());
  EXPECT_TRUE(broken.error().starts_with("update manifest: ")) << broken.error();
}

TEST(UpdateManifest, AllowedAddresses) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://download.tessmar.app/x", true},
      {"http://127.0.0.1:8080/x", true},
      {"http://localhost/x", true},
      {"http://[::1]:9/x", true},
      {"http://127.0.0.1", true},
      {"http://download.tessmar.app/x", false},
      {"http://127.0.0.1.example.com/x", false},
      {"http://localhost@example.com/x", false},
      {"http://localhost.example.com/", false},
      {"ftp://h/x", false},
      {"file:///usr/bin/tessmar", false},
      {"https://", false},
      {"HTTPS://h/x", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_allowed_url(c.url), c.allowed) << c.url;
}

TEST(UpdateManifest, ThisPlatformIsNamed) { EXPECT_TRUE(current_platform().starts_with("linux-")); }

}  // namespace
}  // namespace tessmar::infra::updater
