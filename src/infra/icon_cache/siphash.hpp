#pragma once
// SipHash-1-3 with a 64-bit result: one compression round per 8-byte block
// and three finalisation rounds.

#include <cstdint>
#include <span>

namespace tessmar::infra::icon_cache {

std::uint64_t siphash13(std::span<const std::uint8_t> bytes, std::uint64_t k0 = 0, std::uint64_t k1 = 0);

}  // namespace tessmar::infra::icon_cache
