/*
 * Walks the bytes once from the front: the lead byte picks the sequence length and the range of
 * the second byte, and the first misfit ends the walk with false. An empty view is valid.
 */
#include "commands/config_io/utf8.hpp"

namespace tessmar::commands::config_io {

bool is_valid_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  // Tests the bound before reading, so a sequence cut off at the end fails; the callers'
  // short-circuit keeps later bytes from being looked at.
  auto cont = [&](const unsigned char* q, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return q < end && *q >= lo && *q <= hi;
  };
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      p += 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
      if (!cont(p + 1)) return false;
      p += 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      // E0: no overlongs; ED: no surrogates.
      const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
      const unsigned char hi = c == 0xED ? 0x9F : 0xBF;
      if (!cont(p + 1, lo, hi) || !cont(p + 2)) return false;
      p += 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      // F0: no overlongs; F4: nothing above U+10FFFF.
      const unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
      const unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
      if (!cont(p + 1, lo, hi) || !cont(p + 2) || !cont(p + 3)) return false;
      p += 4;
    } else {
      // Lands here for 0x80 to 0xC1 and 0xF5 to 0xFF: stray continuation bytes, leads of overlong
      // forms, and leads past U+10FFFF.
      return false;
    }
  }
  return true;
}

}  // namespace tessmar::commands::config_io
