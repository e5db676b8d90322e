/*
 * Decides whether a request's Authorization value carries the configured token. Cheap refusals
 * come first: nothing to compare, a byte outside the visible range, then a wrong scheme. What
 * follows the scheme goes untrimmed to the constant-time comparison.
 */
#include "infra/mcp/auth.hpp"

#include <algorithm>
#include <cstddef>

namespace tessmar::infra::mcp {
namespace {

constexpr std::string_view kScheme = "Bearer ";

bool visible_header_bytes(std::string_view value) {
  return std::ranges::all_of(value, [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b == '\t' || (b >= 0x20 && b <= 0x7E);
  });
}

// Runs over every byte of the longer text, so the time taken tells nothing
// about where the texts first differ.
bool equal_in_constant_time(std::string_view a, std::string_view b) {
  const std::size_t n = std::max(a.size(), b.size());
  // Texts of unequal length start out as different: a zero stands in for each missing byte, so
  // otherwise "ab" would equal "ab" followed by a zero byte.
  volatile unsigned char diff = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const auto y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff = diff | static_cast<unsigned char>(x ^ y);
  }
  return diff == 0;
}

}  // namespace

bool bearer_matches(std::optional<std::string_view> header, std::string_view token) {
  if (token.empty() || !header || header->empty()) return false;
  if (!visible_header_bytes(*header)) return false;
  if (!header->starts_with(kScheme)) return false;
  return equal_in_constant_time(header->substr(kScheme.size()), token);
}

}  // namespace tessmar::infra::mcp
