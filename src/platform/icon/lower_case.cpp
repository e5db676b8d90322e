#include "platform/icon/lower_case.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace tessmar::platform::icon {

namespace {

// The full lower-case mapping of one code point, appended as UTF-8. Mapping a
// string that holds only this code point leaves the context rules (final
// sigma, the locale's dot rules) nothing to look at, so the answer is the
// character's own full mapping under the root locale.
void append_lower(UChar32 c, std::string& out) {
  UChar source[U16_MAX_LENGTH];
  int32_t source_length = 0;
  U16_APPEND_UNSAFE(source, source_length, c);

  // No full mapping is longer than three characters; 16 units leave room.
  UChar lowered[16];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t lowered_length = u_strToLower(lowered, 16, source, source_length, "", &status);
  const bool mapped = U_SUCCESS(status);
  const UChar* units = mapped ? lowered : source;
  const int32_t count = mapped ? lowered_length : source_length;
  for (int32_t i = 0; i < count;) {
    UChar32 cp;
    U16_NEXT(units, i, count, cp);
    char bytes[U8_MAX_LENGTH];
    int32_t n = 0;
    UBool error = false;
    U8_APPEND(bytes, n, U8_MAX_LENGTH, cp, error);
    if (!error) out.append(bytes, static_cast<std::size_t>(n));
  }
}

}  // namespace

std::string to_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) {
      out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    } else if (c < 0x80) {
      out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
    } else {
      append_lower(c, out);
    }
  }
  return out;
}

}  // namespace tessmar::platform::icon
