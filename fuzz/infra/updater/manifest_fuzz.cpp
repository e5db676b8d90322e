// Fuzzes the update manifest reader and the version order: any text either
// fails with a named fault or reads as a manifest whose version parses again
// to an equal version, and whose file (when there is one) obeys the bounds.

#include "infra/updater/manifest.hpp"
#include "text_fuzzer.hpp"

using namespace tessmar::infra::updater;

void fuzz_text(std::string_view text) {
  auto m = parse_manifest(text, "linux-x86_64");
  if (!m) {
    if (!m.error().starts_with("update manifest: ")) fuzz_fail();
    return;
  }
  auto again = parse_version(m->version);
  if (!again || compare_versions(*again, m->parsed) != 0) fuzz_fail();
  if (m->file && (m->file->size == 0 || m->file->size > kMaxUpdateBytes || !is_allowed_url(m->file->url))) fuzz_fail();
}
