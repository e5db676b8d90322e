#pragma once
// Whether bytes are well-formed UTF-8.

#include <string_view>

namespace tessmar::commands::config_io {

// Well-formed UTF-8 as Unicode defines it: no overlong forms, no surrogates,
// nothing above U+10FFFF, no truncated sequence. NUL bytes are allowed.
bool is_valid_utf8(std::string_view bytes);

}  // namespace tessmar::commands::config_io
