#include <glib.h>

#include "automation/number.hpp"
#include "automation/parse_cli.hpp"

namespace tessmar::automation {
namespace {

constexpr std::string_view kPrefix = "tessmar://";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Empty pieces are dropped, so "on/" and "/on" both give one segment. A missing last slash is
// taken to stand at path.size(), and the step past it ends the loop.
std::vector<std::string_view> path_segments(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > start) out.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return out;
}

// The query runs from the first "?" to the next "?" or the end; a "#" does not end it.
std::string_view query_of(std::string_view rest) {
  const std::size_t q = rest.find('?');
  if (q == std::string_view::npos) return {};
  std::string_view query = rest.substr(q + 1);
  return query.substr(0, query.find('?'));
}

// The first "value=" piece decides even when its number is bad: "value=abc&value=20" gives
// nothing, not 20. Pieces before it, such as "x=1", are passed over.
std::optional<CliAction> dim_from_query(std::string_view query) {
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t amp = query.find('&', start);
    if (amp == std::string_view::npos) amp = query.size();
    std::string_view piece = query.substr(start, amp - start);
    if (piece.starts_with("value=")) {
      if (auto v = parse_number(piece.substr(6))) return CliAction::dim(*v);
      return std::nullopt;
    }
    start = amp + 1;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must exist before they are read: "%4" has size 2, so i + 2 = 2 is already out of
    // range.
    if (i + 2 >= text.size() || hex_value(text[i + 1]) < 0 || hex_value(text[i + 2]) < 0) return std::nullopt;
    out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
    i += 2;
  }
  return out;
}

std::optional<CliAction> parse_url(std::string_view url) {
  if (url.size() < kPrefix.size() || !url.starts_with(kPrefix)) return std::nullopt;
  const std::string_view rest = url.substr(kPrefix.size());
  const std::string_view path = rest.substr(0, rest.find_first_of("?#"));
  const std::vector<std::string_view> segments = path_segments(path);

  if (segments.size() == 2) {
    if (segments[0] == "profile") {
      auto name = percent_decode(segments[1]);
      // Escapes can produce any byte, so the decoded name is checked, not the URL: "%FF" decodes
      // to one byte but is not UTF-8. GLib's length-taking check also refuses a NUL, so "%00"
      // gives no profile.
      if (!name || !g_utf8_validate_len(name->data(), name->size(), nullptr)) return std::nullopt;
      return CliAction::use_profile(std::move(*name));
    }
    if (segments[0] == "dim") {
      if (auto v = parse_number(segments[1])) return CliAction::dim(*v);
    }
    return std::nullopt;
  }
  if (segments.size() == 1) {
    if (segments[0] == "on") return CliAction::on();
    if (segments[0] == "off") return CliAction::off();
    if (segments[0] == "toggle") return CliAction::toggle();
    // The query is taken from rest, because path was cut before the "?".
    if (segments[0] == "dim") return dim_from_query(query_of(rest));
  }
  return std::nullopt;
}

}  // namespace tessmar::automation
