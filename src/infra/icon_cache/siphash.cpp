/*
 * Seeds four words of state from the key, absorbs the input as little-endian words and folds the
 * state into one result. The state is local to the call, so concurrent calls share nothing.
 */
#include "infra/icon_cache/siphash.hpp"

#include <bit>

namespace tessmar::infra::icon_cache {

namespace {

struct State {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  void absorb(std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

// Little-endian word of up to eight bytes.
std::uint64_t word(std::span<const std::uint8_t> bytes) {
  std::uint64_t w = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) w |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  return w;
}

}  // namespace

std::uint64_t siphash13(std::span<const std::uint8_t> bytes, std::uint64_t k0, std::uint64_t k1) {
  State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
          k1 ^ 0x7465646279746573ULL};
  const std::size_t whole = bytes.size() / 8 * 8;
  for (std::size_t i = 0; i < whole; i += 8) s.absorb(word(bytes.subspan(i, 8)));
  // At most 7 bytes remain, so they never reach the top byte, which holds the length modulo 256.
  // The input 61 62 63 ff gives 0x04000000ff636261. This word is absorbed even when no bytes
  // remain.
  s.absorb(word(bytes.subspan(whole)) | (static_cast<std::uint64_t>(bytes.size() & 0xff) << 56));
  s.v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace tessmar::infra::icon_cache
