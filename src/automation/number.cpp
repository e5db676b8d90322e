/*
 * Reads a trimmed decimal text digit by digit and gives nothing for a text that breaks the rule.
 */
#include "automation/number.hpp"

#include "core/text/unicode_space.hpp"

namespace tessmar::automation {

std::optional<std::uint8_t> parse_number(std::string_view text) {
  std::string_view s = core::text::trim_unicode_space(text);
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so value never exceeds 255*10+9 = 2559 and cannot overflow,
    // however long the text.
    if (value > 255) return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

}  // namespace tessmar::automation
