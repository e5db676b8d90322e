/*
 * Turns the system's language setting into one of a fixed set of language codes. GLib's first name
 * loses its POSIX suffixes and is then matched, with "en" as the answer whenever nothing fits.
 */
#include "infra/locale/locale.hpp"

#include <glib.h>

#include <array>

namespace tessmar::infra::locale {
namespace {

struct WholeMatch {
  std::string_view tag;
  std::string_view code;
};

// Matched whole and with case, so a tag outside the list, such as "zh-SG", ends up as "en". The
// underscore forms are needed because POSIX names are not rewritten.
constexpr std::array<WholeMatch, 12> kChinese{{
    {"zh", "zh-CN"},
    {"zh-CN", "zh-CN"},
    {"zh_CN", "zh-CN"},
    {"zh-Hans", "zh-CN"},
    {"zh-Hans-CN", "zh-CN"},
    {"zh-HK", "zh-HK"},
    {"zh_HK", "zh-HK"},
    {"zh-Hant-HK", "zh-HK"},
    {"zh-TW", "zh-TW"},
    {"zh_TW", "zh-TW"},
    {"zh-Hant", "zh-TW"},
    {"zh-Hant-TW", "zh-TW"},
}};

constexpr std::array<std::string_view, 6> kPrefixes{"en", "fr", "de", "ja", "ko", "ru"};

}  // namespace

std::string normalize_locale(std::string_view tag) {
  for (const auto& m : kChinese) {
    if (tag == m.tag) return std::string(m.code);
  }
  for (auto prefix : kPrefixes) {
    if (tag.starts_with(prefix)) return std::string(prefix);
  }
  return "en";
}

std::optional<std::string> tag_from_posix_locale(std::string_view name) {
  // Cuts at whichever mark comes first: "de_DE.UTF-8" and "de_DE@euro" both become "de_DE".
  const auto end = name.find_first_of(".@");
  if (end != std::string_view::npos) name = name.substr(0, end);
  if (name.empty() || name == "C" || name == "POSIX") return std::nullopt;
  return std::string(name);
}

std::optional<std::string> system_locale_tag() {
  // GLib orders the list by preference and owns it, so nothing is freed here.
  const gchar* const* names = g_get_language_names();
  if (names == nullptr || names[0] == nullptr) return std::nullopt;
  return tag_from_posix_locale(names[0]);
}

std::string detect_system_language() { return normalize_locale(system_locale_tag().value_or("en")); }

}  // namespace tessmar::infra::locale
