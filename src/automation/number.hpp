#pragma once
// The number of every automation form that takes a value: white space (as
// Unicode defines it) trimmed at both ends, an optional "+", then one or more
// decimal digits worth 0 to 255, leading zeros allowed.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tessmar::automation {

std::optional<std::uint8_t> parse_number(std::string_view text);

}  // namespace tessmar::automation
