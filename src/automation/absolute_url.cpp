#include "automation/absolute_url.hpp"

#include <arpa/inet.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <fmt/format.h>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

namespace tessmar::automation {
namespace {

// The Standard's percent-encode sets, each a test on one byte. Every
// non-ASCII byte and every C0 control (and DEL) is in all of them.
bool in_c0_control_set(unsigned char b) { return b < 0x20 || b > 0x7E; }
bool in_fragment_set(unsigned char b) {
  return in_c0_control_set(b) || b == ' ' || b == '"' || b == '<' || b == '>' || b == '`';
}
bool in_query_set(unsigned char b) {
  return in_c0_control_set(b) || b == ' ' || b == '"' || b == '#' || b == '<' || b == '>';
}
bool in_path_set(unsigned char b) {
  return in_query_set(b) || b == '?' || b == '^' || b == '`' || b == '{' || b == '}';
}
bool in_userinfo_set(unsigned char b) {
  return in_path_set(b) || b == '/' || b == ':' || b == ';' || b == '=' || b == '@' || (b >= '[' && b <= ']') ||
         b == '|';
}

using EncodeSet = bool (*)(unsigned char);

void percent_encode_into(std::string& out, std::string_view text, EncodeSet in_set) {
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (in_set(b))
      out += fmt::format("%{:02X}", b);
    else
      out.push_back(ch);
  }
}

std::string percent_encode(std::string_view text, EncodeSet in_set) {
  std::string out;
  out.reserve(text.size());
  percent_encode_into(out, text, in_set);
  return out;
}

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

// Leading and trailing C0 controls and spaces dropped, tabs and line breaks removed.
std::string cleaned_input(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  return out;
}

// The scheme up to the first ":", lower-cased; none when the text has no scheme.
std::optional<std::string> scheme_of(std::string_view text) {
  if (text.empty() || !is_ascii_alpha(text.front())) return std::nullopt;
  std::string scheme;
  for (const char c : text) {
    if (c == ':') return scheme;
    if (!is_ascii_alpha(c) && !is_ascii_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    scheme.push_back(ascii_lower(c));
  }
  return std::nullopt;
}

// The Standard's serialisation of an IPv6 address: lower-case hexadecimal
// pieces, the first longest run of two or more zero pieces written as "::".
std::string ipv6_text(const std::array<std::uint16_t, 8>& pieces) {
  int best_start = -1;
  int best_length = 1;
  for (int i = 0; i < 8;) {
    if (pieces[static_cast<std::size_t>(i)] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && pieces[static_cast<std::size_t>(j)] == 0) ++j;
    if (j - i > best_length) {
      best_start = i;
      best_length = j - i;
    }
    i = j;
  }
  std::string out;
  bool ignore_zeros = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore_zeros && pieces[static_cast<std::size_t>(i)] == 0) continue;
    ignore_zeros = false;
    if (i == best_start) {
      out += i == 0 ? "::" : ":";
      ignore_zeros = true;
      continue;
    }
    out += fmt::format("{:x}", pieces[static_cast<std::size_t>(i)]);
    if (i != 7) out.push_back(':');
  }
  return out;
}

// The host of a URL without special scheme: a bracketed IPv6 address or an
// opaque host (no forbidden host code point; the rest encoded as the C0
// control set says).
Result<std::string> read_host(std::string_view host) {
  if (host.starts_with('[')) {
    if (!host.ends_with(']') || host.size() < 2) return fail("the IPv6 host has no closing \"]\"");
    const std::string inner(host.substr(1, host.size() - 2));
    std::array<unsigned char, 16> bytes{};
    if (::inet_pton(AF_INET6, inner.c_str(), bytes.data()) != 1) return fail("the host is no IPv6 address");
    std::array<std::uint16_t, 8> pieces{};
    for (std::size_t i = 0; i < 8; ++i) pieces[i] = static_cast<std::uint16_t>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
    return "[" + ipv6_text(pieces) + "]";
  }
  for (const char c : host) {
    switch (c) {
      case '\0':
      case ' ':
      case '#':
      case '/':
      case ':':
      case '<':
      case '>':
      case '?':
      case '@':
      case '[':
      case '\\':
      case ']':
      case '^':
      case '|': return fail(fmt::format("the host holds the forbidden character {:?}", c));
      default: break;
    }
  }
  return percent_encode(host, &in_c0_control_set);
}

// The port's digits: a number up to 65535 (none when empty).
Result<std::optional<std::uint32_t>> read_port(std::string_view digits) {
  if (digits.empty()) return std::optional<std::uint32_t>{};
  std::uint32_t value = 0;
  for (const char c : digits) {
    if (!is_ascii_digit(c)) return fail("the port is not a number");
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return fail("the port is larger than 65535");
  }
  return std::optional<std::uint32_t>{value};
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

bool is_single_dot(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }
bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

// The segments of a path (the text after its first "/"): each encoded, "."
// dropped and ".." taking the segment before it away; a trailing dot segment
// leaves an empty last segment.
void read_path(std::string_view text, std::vector<std::string>& path) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = text.find('/', start);
    const bool last = slash == std::string_view::npos;
    const std::string segment =
        percent_encode(text.substr(start, last ? std::string_view::npos : slash - start), &in_path_set);
    if (is_double_dot(segment)) {
      if (!path.empty()) path.pop_back();
      if (last) path.emplace_back();
    } else if (is_single_dot(segment)) {
      if (last) path.emplace_back();
    } else {
      path.push_back(segment);
    }
    if (last) return;
    start = slash + 1;
  }
}

struct Authority {
  std::string username;
  std::string password;
  std::string host;
  std::optional<std::uint32_t> port;
};

// What stands between "//" and the path: [userinfo "@"] host [":" port].
Result<Authority> read_authority(std::string_view text) {
  Authority out;
  const std::size_t at = text.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view userinfo = text.substr(0, at);
    const std::size_t colon = userinfo.find(':');
    out.username = percent_encode(userinfo.substr(0, colon), &in_userinfo_set);
    if (colon != std::string_view::npos) out.password = percent_encode(userinfo.substr(colon + 1), &in_userinfo_set);
    text.remove_prefix(at + 1);
    if (text.empty()) return fail("the URL has credentials but no host");
  }
  // The port's ":" is the first one outside brackets.
  std::size_t colon = std::string_view::npos;
  bool in_brackets = false;
  for (std::size_t i = 0; i < text.size() && colon == std::string_view::npos; ++i) {
    if (text[i] == '[') in_brackets = true;
    if (text[i] == ']') in_brackets = false;
    if (text[i] == ':' && !in_brackets) colon = i;
  }
  const std::string_view host = text.substr(0, colon);
  if (colon != std::string_view::npos) {
    if (host.empty()) return fail("the URL has a port but no host");
    auto port = read_port(text.substr(colon + 1));
    if (!port) return std::unexpected(port.error());
    out.port = *port;
  }
  auto read = read_host(host);
  if (!read) return std::unexpected(read.error());
  out.host = std::move(*read);
  return out;
}

// A URL whose scheme has no special meaning, after "scheme:".
Result<std::string> read_non_special(const std::string& scheme, std::string_view rest) {
  std::optional<Authority> authority;
  std::vector<std::string> path;
  std::optional<std::string> opaque_path;

  // The query and fragment end what comes before them.
  std::optional<std::string_view> query;
  std::optional<std::string_view> fragment;
  if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
    query = rest.substr(question + 1);
    rest = rest.substr(0, question);
  }

  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    auto read = read_authority(rest.substr(0, slash));
    if (!read) return std::unexpected(read.error());
    authority = std::move(*read);
    if (slash != std::string_view::npos) read_path(rest.substr(slash + 1), path);
  } else if (rest.starts_with('/')) {
    read_path(rest.substr(1), path);
  } else {
    // An opaque path: only controls and non-ASCII bytes are encoded, and a
    // space right before the query or fragment.
    std::string encoded = percent_encode(rest, &in_c0_control_set);
    if ((query || fragment) && encoded.ends_with(' ')) {
      encoded.pop_back();
      encoded += "%20";
    }
    opaque_path = std::move(encoded);
  }

  std::string out = scheme + ":";
  if (authority) {
    out += "//";
    if (!authority->username.empty() || !authority->password.empty()) {
      out += authority->username;
      if (!authority->password.empty()) out += ":" + authority->password;
      out += "@";
    }
    out += authority->host;
    if (authority->port) out += ":" + std::to_string(*authority->port);
  }
  if (opaque_path) {
    out += *opaque_path;
  } else {
    // A path that would read as an authority is kept from doing so.
    if (!authority && path.size() > 1 && path.front().empty()) out += "/.";
    for (const auto& segment : path) out += "/" + segment;
  }
  if (query) {
    out.push_back('?');
    percent_encode_into(out, *query, &in_query_set);
  }
  if (fragment) {
    out.push_back('#');
    percent_encode_into(out, *fragment, &in_fragment_set);
  }
  return out;
}

// A special scheme's URL by the RFC 3986 grammar, the scheme lower-cased.
Result<std::string> read_special(const std::string& text) {
  auto view = boost::urls::parse_uri(text);
  if (!view) return fail(view.error().message());
  boost::urls::url url(*view);
  url.normalize_scheme();
  return std::string(url.buffer());
}

}  // namespace

Result<std::string> read_absolute_url(std::string_view text) {
  const std::string input = cleaned_input(text);
  auto scheme = scheme_of(input);
  if (!scheme) return fail("it has no scheme");
  if (is_special_scheme(*scheme)) return read_special(input);
  return read_non_special(*scheme, std::string_view(input).substr(scheme->size() + 1));
}

}  // namespace tessmar::automation
