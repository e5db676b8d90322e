#pragma once
// Identifiers from the system's cryptographic random source.

#include <array>
#include <cstdint>
#include <string>

#include "result.hpp"

namespace tessmar::infra::mcp {

using Random128 = std::array<std::uint8_t, 16>;

// 128 random bits from getrandom(2); fails only when the system cannot supply them.
Result<Random128> random_128();

// 32 lower-case hexadecimal digits.
std::string hex_id(const Random128& bits);

// The version-4 UUID made from these bits, hyphenated, lower case, 36 characters.
std::string uuid_v4(Random128 bits);

}  // namespace tessmar::infra::mcp
