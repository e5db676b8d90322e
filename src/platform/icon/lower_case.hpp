#pragma once
// Lower-casing of application names for comparison.

#include <string>
#include <string_view>

namespace tessmar::platform::icon {

// Replaces each character of the UTF-8 text by its full Unicode lower-case
// mapping, one character at a time and without context-dependent rules: "İ"
// becomes "i̇" (i and a combining dot above), a capital sigma always becomes
// "σ", also at the end of a word. Bytes that are not valid UTF-8 are kept as
// they are.
std::string to_lower(std::string_view text);

}  // namespace tessmar::platform::icon
