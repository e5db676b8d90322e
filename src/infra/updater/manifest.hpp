#pragma once
// The update manifest "tessmar-latest.json": the newest release, its notes and
// one signed program file per platform.
//
//   {
//     "version": "1.2.0",
//     "notes": "What changed",                 (optional)
//     "pub_date": "2026-12-01T10:00:00Z",      (optional)
//     "platforms": {
//       "linux-x86_64": {"url": "https://...", "size": 12345678, "signature": "<Base64>"}
//     }
//   }

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "infra/updater/version.hpp"
#include "result.hpp"

namespace tessmar::infra::updater {

// The manifest file itself is small; a longer answer is refused.
inline constexpr std::size_t kMaxManifestBytes = 1 << 20;
// The largest program file an update may bring.
inline constexpr std::uint64_t kMaxUpdateBytes = 512ull << 20;

// The file of one platform.
struct UpdateFile {
  std::string url;
  std::uint64_t size = 0;
  std::string signature;  // Base64
};

struct Manifest {
  std::string version;  // as the manifest writes it
  Version parsed;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::optional<UpdateFile> file;  // this platform's file; none when the release has none for it
};

// This build's platform name: "linux-" and the processor ("x86_64", "aarch64", ...).
std::string_view current_platform();

// Reads the manifest text for `platform`. The error names the first fault
// ("update manifest: missing `version`"). A file's URL must be https (or
// http to a loopback address), its size between 1 and kMaxUpdateBytes.
Result<Manifest> parse_manifest(std::string_view text, std::string_view platform);

// Whether an address may be fetched: https, or http to 127.0.0.1, ::1 or localhost.
bool is_allowed_url(std::string_view url);

}  // namespace tessmar::infra::updater
