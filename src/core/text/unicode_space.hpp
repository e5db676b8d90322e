#pragma once
// White space as Unicode defines it (the White_Space property), for trimming
// and blank checks of names the user typed.

#include <string_view>

namespace tessmar::core::text {

// The text without white space at either end. Bytes that are not valid UTF-8
// are never trimmed.
std::string_view trim_unicode_space(std::string_view s);

// Empty after trimming white space from both ends.
inline bool is_blank(std::string_view s) { return trim_unicode_space(s).empty(); }

}  // namespace tessmar::core::text
