#include "infra/mcp/request_head.hpp"

#include <algorithm>
#include <cctype>

namespace tessmar::infra::mcp {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeadEnd = "\r\n\r\n";

bool blank_byte(char c) { return c == ' ' || c == '\t'; }

bool same_name(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::size_t request_head_end(std::string_view bytes, std::size_t from) {
  const auto at = bytes.find(kHeadEnd, from);
  return at == std::string_view::npos ? at : at + kHeadEnd.size();
}

std::optional<std::string_view> raw_field_value(std::string_view head, std::string_view name) {
  // Past the start line: its target may hold a colon.
  auto line_start = head.find(kLineEnd);
  if (line_start == std::string_view::npos) return std::nullopt;
  line_start += kLineEnd.size();
  while (line_start < head.size()) {
    auto line_end = head.find(kLineEnd, line_start);
    if (line_end == std::string_view::npos || line_end == line_start) return std::nullopt;  // the empty line
    const auto line = head.substr(line_start, line_end - line_start);
    const auto colon = line.find(':');
    // A line that begins with a blank continues the field before it.
    if (!blank_byte(line.front()) && colon != std::string_view::npos && same_name(line.substr(0, colon), name)) {
      auto value_start = line_start + colon + 1;
      while (value_start < line_end && blank_byte(head[value_start])) ++value_start;
      // Folded continuation lines belong to the value, line breaks and all.
      while (line_end + kLineEnd.size() < head.size() && blank_byte(head[line_end + kLineEnd.size()])) {
        const auto next = head.find(kLineEnd, line_end + kLineEnd.size());
        if (next == std::string_view::npos) break;
        line_end = next;
      }
      return head.substr(value_start, line_end - value_start);
    }
    line_start = line_end + kLineEnd.size();
  }
  return std::nullopt;
}

}  // namespace tessmar::infra::mcp
