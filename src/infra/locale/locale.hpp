#pragma once
// Language codes of the program's texts: any locale tag mapped to one of the
// nine codes "en", "fr", "de", "ja", "ko", "ru", "zh-CN", "zh-HK", "zh-TW"
// ("en" is the fallback), and the language of the operating system.

#include <optional>
#include <string>
#include <string_view>

namespace tessmar::infra::locale {

// Exact comparison, letter case included: the Chinese forms by whole text,
// then the two-letter prefixes en, fr, de, ja, ko, ru whatever follows them,
// else "en". Never fails.
std::string normalize_locale(std::string_view tag);

// A POSIX locale name as a tag: the codeset and modifier are dropped
// ("zh_CN.UTF-8" -> "zh_CN", "de_DE@euro" -> "de_DE"); "C", "POSIX" and
// the empty name are no language at all.
std::optional<std::string> tag_from_posix_locale(std::string_view name);

// The user's first preferred language the GLib way (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG, through g_get_language_names) as a tag; none for the
// C locale.
std::optional<std::string> system_locale_tag();

// normalize_locale of the system's tag, "en" when the system names none.
std::string detect_system_language();

}  // namespace tessmar::infra::locale
