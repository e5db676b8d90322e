#pragma once
// The bearer-token check every request to the MCP endpoint passes first.

#include <optional>
#include <string_view>

namespace tessmar::infra::mcp {

// True when `header` (the first Authorization value of the request, none when
// absent) is exactly "Bearer " followed by `token`, byte for byte. Refused:
// an empty token, a missing or empty value, any byte other than a tab or
// 0x20..0x7E, another scheme, other letter case or spacing. The token bytes
// are compared in constant time.
bool bearer_matches(std::optional<std::string_view> header, std::string_view token);

}  // namespace tessmar::infra::mcp
