#pragma once
// The transport's guard against DNS rebinding: the Host header must name the
// loopback host, and an Origin, when sent, must be a loopback origin.

#include <optional>
#include <string_view>

namespace tessmar::infra::mcp {

// "localhost" (any letter case), "127.0.0.1" or "::1" (bracketed, "[::1]",
// or bare), each with an optional ":port" of 1 to 5 digits up to 65535.
bool host_allowed(std::optional<std::string_view> host);

// No Origin header, or "http://" or "https://" followed by an allowed host
// (as above) and nothing else. "null" and every other origin are refused.
bool origin_allowed(std::optional<std::string_view> origin);

}  // namespace tessmar::infra::mcp
