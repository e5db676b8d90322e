/*
 * Reads the update manifest: JSON text goes in, and a Manifest with the version, the optional
 * notes and date and the file for one platform comes out. Fields are checked in a fixed order and
 * the first bad one ends the reading with an error that names it. Addresses pass through
 * is_allowed_url before they are accepted. The signature is only carried along as text here.
 */
#include "infra/updater/manifest.hpp"

#include <fmt/format.h>

#include "core/json/json.hpp"

namespace tessmar::infra::updater {
namespace {

using core::json::Json;

std::unexpected<std::string> bad(std::string_view what) { return fail(fmt::format("update manifest: {}", what)); }

// An optional text field: absent or null gives none, another type is an error.
Result<std::optional<std::string>> optional_text(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return bad(fmt::format("`{}` is not a string", key));
  return std::optional<std::string>(it->get<std::string>());
}

// Unlike optional_text, null is an error here. `where` is added to the message and is empty for
// top-level fields.
Result<std::string> required_text(const Json& object, const char* key, std::string_view where) {
  auto it = object.find(key);
  if (it == object.end()) return bad(fmt::format("missing `{}`{}", key, where));
  if (!it->is_string()) return bad(fmt::format("`{}`{} is not a string", key, where));
  return it->get<std::string>();
}

Result<UpdateFile> read_file_entry(const Json& entry, std::string_view platform) {
  const std::string where = fmt::format(" of `{}`", platform);
  if (!entry.is_object()) return bad(fmt::format("the entry of `{}` is not an object", platform));
  UpdateFile file;
  auto url = required_text(entry, "url", where);
  if (!url) return std::unexpected(url.error());
  if (!is_allowed_url(*url)) return bad(fmt::format("the address of `{}` is not https", platform));
  file.url = std::move(*url);
  auto signature = required_text(entry, "signature", where);
  if (!signature) return std::unexpected(signature.error());
  file.signature = std::move(*signature);
  auto size = entry.find("size");
  if (size == entry.end()) return bad(fmt::format("missing `size`{}", where));
  // The type is tested first, so get is reached only for an unsigned integer; -5, 1.5 and "10" are
  // refused before it. Zero and sizes above kMaxUpdateBytes are refused as well.
  if (!size->is_number_unsigned() || size->get<std::uint64_t>() == 0 || size->get<std::uint64_t>() > kMaxUpdateBytes)
    return bad(fmt::format("`size`{} is not a number of bytes from 1 to {}", where, kMaxUpdateBytes));
  file.size = size->get<std::uint64_t>();
  return file;
}

}  // namespace

// Chosen when the program is compiled, so it names the architecture of the build and not that of
// the machine's kernel.
std::string_view current_platform() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__i386__)
  return "linux-i686";
#elif defined(__arm__)
  return "linux-armv7";
#elif defined(__riscv) && __riscv_xlen == 64
  return "linux-riscv64";
#else
  return "linux-unknown";
#endif
}

bool is_allowed_url(std::string_view url) {
  if (url.starts_with("https://")) return url.size() > 8;
  if (!url.starts_with("http://")) return false;
  auto rest = url.substr(7);
  // Plain http is accepted for this machine only, which lets a local server act as the host.
  for (std::string_view host : {"127.0.0.1", "localhost", "[::1]"}) {
    if (!rest.starts_with(host)) continue;
    auto after = rest.substr(host.size());
    // The host name must end here: "localhost:8080/file" passes, while "localhost.example" goes on
    // with a dot and is refused.
    if (after.empty() || after[0] == ':' || after[0] == '/') return true;
  }
  return false;
}

Result<Manifest> parse_manifest(std::string_view text, std::string_view platform) {
  // Checked before parsing, so an oversized text costs no parsing. The message spells out the
  // limit and has to change along with kMaxManifestBytes.
  if (text.size() > kMaxManifestBytes) return bad("larger than 1 MiB");
  auto tree = core::json::parse(text);
  if (!tree) return bad(tree.error());
  if (!tree->is_object()) return bad("not a JSON object");
  Manifest m;
  auto version = required_text(*tree, "version", "");
  if (!version) return std::unexpected(version.error());
  auto parsed = parse_version(*version);
  if (!parsed) return bad(parsed.error());
  // Both forms are kept, the text as written and the parsed version.
  m.version = std::move(*version);
  m.parsed = std::move(*parsed);
  auto notes = optional_text(*tree, "notes");
  if (!notes) return std::unexpected(notes.error());
  m.notes = std::move(*notes);
  auto date = optional_text(*tree, "pub_date");
  if (!date) return std::unexpected(date.error());
  m.pub_date = std::move(*date);
  auto platforms = tree->find("platforms");
  if (platforms == tree->end()) return bad("missing `platforms`");
  if (!platforms->is_object()) return bad("`platforms` is not an object");
  // A platform that is not listed is no error: `file` stays empty and the caller has to look.
  // Entries of other platforms are not examined, so a mistake in one of them does not stop this
  // platform's update.
  if (auto entry = platforms->find(std::string(platform)); entry != platforms->end()) {
    auto file = read_file_entry(*entry, platform);
    if (!file) return std::unexpected(file.error());
    m.file = std::move(*file);
  }
  return m;
}

}  // namespace tessmar::infra::updater
