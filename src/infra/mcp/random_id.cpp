/*
 * Fills 16 bytes from the kernel and writes them as plain hexadecimal or as a UUID, which is the
 * same text with six bits fixed and hyphens added.
 */
#include "infra/mcp/random_id.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "infra/fs/os_error.hpp"

namespace tessmar::infra::mcp {

Result<Random128> random_128() {
  Random128 bits{};
  std::size_t got = 0;
  while (got < bits.size()) {
    // getrandom may give fewer bytes than asked, so each round goes on at `got` until the array is
    // full.
    const ssize_t n = getrandom(bits.data() + got, bits.size() - got, 0);
    if (n < 0) {
      // A signal came before any byte did; `got` is unchanged and the call is repeated.
      if (errno == EINTR) continue;
      return fail("random source failed: " + infra::fs::os_error_text(errno));
    }
    got += static_cast<std::size_t>(n);
  }
  return bits;
}

std::string hex_id(const Random128& bits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(32);
  for (auto b : bits) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

std::string uuid_v4(Random128 bits) {
  bits[6] = static_cast<std::uint8_t>((bits[6] & 0x0F) | 0x40);  // version 4
  bits[8] = static_cast<std::uint8_t>((bits[8] & 0x3F) | 0x80);  // RFC 4122 variant
  const std::string hex = hex_id(bits);
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

}  // namespace tessmar::infra::mcp
