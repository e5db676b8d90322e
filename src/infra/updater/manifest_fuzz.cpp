// Fuzzes the update manifest reader and the version order: any text either
// fails with a named fault or reads as a manifest whose version parses again
// to an equal version, and whose file (when there is one) obeys the bounds.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "infra/updater/manifest.hpp"

using namespace tessmar::infra::updater;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto m = parse_manifest(text, "linux-x86_64");
  if (!m) {
    if (!m.error().starts_with("update manifest: ")) __builtin_trap();
    return 0;
  }
  auto again = parse_version(m->version);
  if (!again || compare_versions(*again, m->parsed) != 0) __builtin_trap();
  if (m->file && (m->file->size == 0 || m->file->size > kMaxUpdateBytes || !is_allowed_url(m->file->url)))
    __builtin_trap();
  return 0;
}
