/*
 * Decides whether the Host and Origin values of a request name the local machine. An origin is cut
 * down to the text after its scheme and then judged by the host check, so both headers share one
 * set of loopback names and one port rule. The functions keep no state.
 */
#include "infra/mcp/origin.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace tessmar::infra::mcp {
namespace {

bool port_text(std::string_view p) {
  // The length limit also keeps the sum from overflowing: five digits give at most 99999, which is
  // then compared with 65535.
  if (p.empty() || p.size() > 5) return false;
  unsigned value = 0;
  for (char c : p) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= 65535;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

bool loopback_name(std::string_view name) {
  return equal_ignoring_case(name, "localhost") || name == "127.0.0.1" || name == "[::1]" || name == "::1";
}

}  // namespace

bool host_allowed(std::optional<std::string_view> host) {
  if (!host) return false;
  std::string_view h = *host;
  if (loopback_name(h)) return true;
  // The port follows the last colon; a bare "::1" has been matched above.
  const auto colon = h.rfind(':');
  if (colon == std::string_view::npos) return false;
  const auto name = h.substr(0, colon);
  // Split at its last colon, "::1:80" gives the name "::1" and the port "80", and both would pass
  // below.
  if (name == "::1") return false;  // "::1:80" is not a host with a port
  return loopback_name(name) && port_text(h.substr(colon + 1));
}

bool origin_allowed(std::optional<std::string_view> origin) {
  if (!origin) return true;
  for (std::string_view scheme : std::array<std::string_view, 2>{"http://", "https://"}) {
    if (origin->size() > scheme.size() && equal_ignoring_case(origin->substr(0, scheme.size()), scheme)) {
      const auto rest = origin->substr(scheme.size());
      // host_allowed takes a bare "::1", but a URL needs brackets around an IPv6 address, so both
      // bare forms are refused here. A path fails too: "localhost/" is not a loopback name.
      return rest != "::1" && rest.find("::1:") != 0 && host_allowed(rest);
    }
  }
  return false;
}

}  // namespace tessmar::infra::mcp
