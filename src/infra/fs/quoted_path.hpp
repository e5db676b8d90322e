#pragma once
// The two ways a path appears in log lines: its display text (bytes read as
// UTF-8, invalid sequences replaced by U+FFFD) and its quoted form (the display
// text in double quotes with quotes, backslashes and control characters escaped).

#include <filesystem>
#include <string>

namespace tessmar::infra::fs {

std::string display_text(const std::filesystem::path& path);

// "\"/tmp/a \\\"b\\\"\"": quotes and backslashes get a backslash; \t, \r and \n
// their short forms; other control characters "\u{..}" in hexadecimal.
std::string quoted_form(const std::filesystem::path& path);

}  // namespace tessmar::infra::fs
